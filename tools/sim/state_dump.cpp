/*
 * Turns the state of the game into JSON text that scripts can compare between runs.
 * dumpGameState() passes one writer through the helpers, which add their members to the object it
 * has opened, in a fixed order. Parts of the game that do not exist are written as empty arrays or
 * default values, so the top-level keys are the same in every dump. The game is only read, but the
 * cue log is emptied once written. dumpTransitions() is separate and lists the states entered,
 * using the same state names.
 */
#include "sim/state_dump.h"

#include "sim/cue_log.h"

#include "app/game_app.h"
#include "platform/random.h"
#include "sim/json_writer.h"

#include <cstring>

namespace zarnith {

namespace {

// A state by its name, or by its number when it has none.
void writeState(JsonWriter& json, GameState state) {
    // A reader must be ready for either type here: a string for a named state, a number for the
    // rest.
    if (const char* name = gameStateName(state))
        json.value(name);
    else
        json.value(static_cast<uint32_t>(state));
}

// Written as a plain array in the order x, y, z, with no member names.
void writeVec3(JsonWriter& json, const Vec3& v) { json.floats({v.x, v.y, v.z}); }

// The scalar part w comes last in the array.
void writeQuat(JsonWriter& json, const Quat& q) { json.floats({q.x, q.y, q.z, q.w}); }

// A fixed-size text field: up to its first zero, never past its end.
void writeText(JsonWriter& json, const char* text, size_t capacity) {
    // A field filled to the end has no terminating zero, so capacity is the only stop: three
    // letters in a three-byte field give length 3. A field that starts with zero gives an empty
    // string.
    size_t length = 0;
    while (length < capacity && text[length] != '\0') ++length;
    json.value(text, length);
}

// Any non-zero byte becomes true, so the dump does not show which value the flag really held.
void writeFlag(JsonWriter& json, const char* name, BYTE flag) {
    json.key(name);
    json.value(flag != 0);
}

// Adds its members to an object the caller has already opened. The frame number is passed in
// because the caller does the counting.
void writeFlow(JsonWriter& json, const GameApp& game, uint64_t frame) {
    json.key("frame");
    json.value(frame);
    json.key("gameState");
    writeState(json, game.gameState);
    json.key("stateTimer");
    json.value(game.stateTimer);
    json.key("keyTimer");
    json.value(game.keyTimer);
    json.key("totalTime");
    json.value(game.totalTime);
    json.key("wave");
    json.value(game.wave);
    json.key("lives");
    json.value(game.lives);
    json.key("score");
    json.value(game.score);
    json.key("waveScore");
    json.value(game.waveScore);
    json.key("shotsSinceScore");
    json.value(game.shotsSinceScore);
    json.key("difficulty");
    json.value(game.difficulty);
    json.key("waveTimeLeft");
    json.value(game.waveTimeLeft);
    writeFlag(json, "asteroidLeft", game.asteroidLeft);
    json.key("failReason");
    // Follows the same rule as the states: the name if there is one, otherwise the number.
    if (const char* name = failReasonName(game.failReason))
        json.value(name);
    else
        json.value(static_cast<uint32_t>(game.failReason));
    json.key("cheatProgress");
    json.value(game.cheatProgress);
    json.key("viewMode");
    json.value(game.viewMode);
    writeFlag(json, "gameInProgress", game.gameInProgress);
    writeFlag(json, "exitAfterCredits", game.exitAfterCredits);
    writeFlag(json, "quitRequested", game.quitRequested);

    // The items in use: the first menuItemCount of the eight slots.
    json.key("menuItems");
    json.beginArray();
    // The count is clamped before it is used as a loop bound, so that no slot outside the array is
    // read: -1 lists nothing, and anything above MaxMenuItems lists just the slots there are.
    const int32_t items = game.menuItemCount < 0 ? 0 : game.menuItemCount > MaxMenuItems ? MaxMenuItems
                                                                                          : game.menuItemCount;
    for (int32_t i = 0; i < items; ++i) json.value(game.menuItems[i]);
    json.endArray();
    json.key("menuItemCount");
    // The count is written as it stands, not clamped, so an odd value still shows up in the dump.
    json.value(game.menuItemCount);
    json.key("menuCursor");
    json.value(game.menuCursor);
    json.key("optionsCursor");
    json.value(game.optionsCursor);
    json.key("optionsModeIndex");
    json.value(game.optionsModeIndex);
    json.key("initials");
    // The capacity comes from sizeof, which works only while initials is an array inside the game;
    // for a pointer it would give the size of the pointer.
    writeText(json, game.initials, sizeof game.initials);
    json.key("initialsLength");
    json.value(game.initialsLength);
}

// Writes three members side by side: the settings object, then the hall of fame and the wave
// table, which are not nested in the settings.
void writeSettings(JsonWriter& json, const GameApp& game) {
    json.key("settings");
    json.beginObject();
    json.key("windowed");
    json.value(game.windowed != 0);
    json.key("width");
    json.value(game.preferredMode.Width);
    json.key("height");
    json.value(game.preferredMode.Height);
    json.key("format");
    // The format has no name lookup here and is written as its number.
    json.value(static_cast<uint32_t>(game.preferredMode.Format));
    writeFlag(json, "invertPitch", game.invertPitch);
    writeFlag(json, "headlightOn", game.headlightOn);
    writeFlag(json, "reflectionsOn", game.reflectionsOn);
    writeFlag(json, "zephyraOn", game.zephyraOn);
    json.key("sensitivity");
    json.value(game.sensitivity);
    json.endObject();

    json.key("hallOfFame");
    json.beginArray();
    // Every entry is written in table order, unused ones included, so the place in the array is
    // the place in the table.
    for (const HallOfFameEntry& entry : game.hallOfFame) {
        json.beginObject();
        json.key("initials");
        writeText(json, entry.initials, sizeof entry.initials);
        json.key("score");
        json.value(entry.score);
        json.endObject();
    }
    json.endArray();

    json.key("waveTable");
    json.beginArray();
    // No index is written: the first element of the array is the first row of the table.
    for (const WaveSpec& spec : game.waveTable) {
        json.beginObject();
        json.key("asteroidCount");
        json.value(spec.asteroidCount);
        json.key("enemyCount");
        json.value(spec.enemyCount);
        json.key("satelliteCount");
        json.value(spec.satelliteCount);
        json.key("timeLimit");
        json.value(spec.timeLimit);
        json.endObject();
    }
    json.endArray();
}

// Without a ship the members of a default-constructed one are written. The keys stay the same, but
// the dump does not tell a missing ship from one that still has its default values.
void writeShip(JsonWriter& json, const PlayerShip* ship) {
    json.key("ship");
    // Declared outside the choice below because s may refer to it until the end of the function.
    const PlayerShip blank;
    const PlayerShip& s = ship != nullptr ? *ship : blank;
    json.beginObject();
    json.key("position");
    writeVec3(json, s.position);
    json.key("orientation");
    writeQuat(json, s.orientation);
    json.key("health");
    json.value(s.health);
    json.key("speed");
    json.value(s.speed);
    json.key("thrust");
    json.value(s.thrust);
    json.key("rollRate");
    json.value(s.rollRate);
    json.key("pitchRate");
    json.value(s.pitchRate);
    json.key("yawRate");
    json.value(s.yawRate);
    json.key("clock");
    json.value(s.clock);
    json.endObject();
}

// Each kind of object gets its own array, which is empty when its container does not exist. Unused
// slots are left out and the slot number is written instead: with slots 0 and 5 in use there are
// two elements, marked 0 and 5. That lets a reader follow one object from dump to dump while
// others come and go.
void writeWorld(JsonWriter& json, const GameApp& game) {
    json.key("asteroids");
    json.beginArray();
    if (game.asteroids != nullptr) {
        for (int slot = 0; slot < AsteroidField::Capacity; ++slot) {
            const Asteroid& a = game.asteroids->slots[slot];
            // Free slots may still hold the values of an earlier object, so nothing in them is
            // written.
            if (a.alive == 0) continue;
            json.beginObject();
            json.key("slot");
            json.value(slot);
            json.key("position");
            writeVec3(json, a.position);
            json.key("velocity");
            writeVec3(json, a.velocity);
            json.key("spinAxis");
            writeVec3(json, a.spinAxis);
            json.key("spinAngle");
            json.value(a.spinAngle);
            json.key("spinRate");
            json.value(a.spinRate);
            json.key("sizeClass");
            json.value(a.sizeClass);
            json.key("meshKind");
            json.value(a.meshKind);
            json.endObject();
        }
    }
    json.endArray();

    // The key speaks of bolts, while the data comes from the game's lasers member.
    json.key("bolts");
    json.beginArray();
    if (game.lasers != nullptr) {
        for (int slot = 0; slot < LaserBank::Capacity; ++slot) {
            const LaserBolt& b = game.lasers->bolts[slot];
            if (b.alive == 0) continue;
            json.beginObject();
            json.key("slot");
            json.value(slot);
            json.key("position");
            writeVec3(json, b.position);
            json.key("velocity");
            writeVec3(json, b.velocity);
            json.key("travelled");
            json.value(b.travelled);
            json.key("owner");
            json.value(b.owner);
            json.endObject();
        }
    }
    json.endArray();

    json.key("enemies");
    json.beginArray();
    if (game.enemies != nullptr) {
        for (int slot = 0; slot < EnemyFleet::Capacity; ++slot) {
            const EnemyShip& e = game.enemies->ships[slot];
            if (e.alive == 0) continue;
            json.beginObject();
            json.key("slot");
            json.value(slot);
            json.key("position");
            writeVec3(json, e.position);
            json.key("orientation");
            writeQuat(json, e.orientation);
            json.key("health");
            json.value(e.health);
            json.key("speed");
            json.value(e.speed);
            json.key("thrust");
            json.value(e.thrust);
            json.endObject();
        }
    }
    json.endArray();

    json.key("satellites");
    json.beginArray();
    if (game.satellites != nullptr) {
        for (int slot = 0; slot < SatelliteSet::Capacity; ++slot) {
            // Satellites are kept as parallel arrays, not as one record each, so the same slot
            // number must be used for alive and positions.
            if (game.satellites->alive[slot] == 0) continue;
            json.beginObject();
            json.key("slot");
            json.value(slot);
            json.key("position");
            writeVec3(json, game.satellites->positions[slot]);
            json.endObject();
        }
    }
    json.endArray();

    json.key("explosions");
    json.beginArray();
    if (game.explosions != nullptr) {
        for (int slot = 0; slot < ExplosionSet::Capacity; ++slot) {
            const Explosion& x = game.explosions->explosions[slot];
            // Explosions mark a used slot with active, where the other sets use alive.
            if (x.active == 0) continue;
            json.beginObject();
            json.key("slot");
            json.value(slot);
            json.key("position");
            writeVec3(json, x.position);
            json.key("age");
            json.value(x.age);
            json.key("sizeClass");
            json.value(x.sizeClass);
            writeFlag(json, "shockwave", x.shockwave);
            json.key("angle");
            json.value(x.angle);
            json.endObject();
        }
    }
    json.endArray();

    json.key("smoke");
    json.beginArray();
    if (game.smoke != nullptr) {
        for (int slot = 0; slot < SmokeSet::Capacity; ++slot) {
            const SmokePuff& p = game.smoke->puffs[slot];
            if (p.alive == 0) continue;
            json.beginObject();
            json.key("slot");
            json.value(slot);
            json.key("position");
            writeVec3(json, p.position);
            json.key("velocity");
            writeVec3(json, p.velocity);
            json.key("age");
            json.value(p.age);
            json.key("angle");
            json.value(p.angle);
            json.endObject();
        }
    }
    json.endArray();

    json.key("debris");
    json.beginArray();
    // Debris has no free slots, so all PieceCount positions are written and the place in the array
    // is the piece number. Without a debris field the array keeps its length and holds default
    // vectors.
    for (int piece = 0; piece < DebrisField::PieceCount; ++piece)
        writeVec3(json, game.debris != nullptr ? game.debris->positions[piece] : Vec3{});
    json.endArray();
}

}  // namespace

// Both cues and audio may be null, and their members are then written in an empty form. cues is
// not const because the call empties it.
std::string dumpGameState(const GameApp& game, uint64_t frame, CueLog* cues, const HeadlessAudio* audio) {
    JsonWriter json;
    json.beginObject();
    writeFlow(json, game, frame);
    writeSettings(json, game);
    writeShip(json, game.ship.get());
    writeWorld(json, game);
    json.key("rngState");
    // Shows whether two runs have used the generator alike, even if nothing else in the dump
    // differs yet.
    json.value(Random::state());
    json.key("cues");
    if (cues != nullptr) {
        cues->write(json);
        // Cleared right after writing, so that no cue appears in two dumps. A second dump straight
        // after the first therefore has an empty list even though the game has not moved.
        cues->clear();
    } else {
        json.beginArray();
        json.endArray();
    }
    json.key("music");
    if (audio != nullptr) {
        writeMusicState(json, *audio);
    } else {
        // With no audio there is still a music object: not playing, with no starts and no stops.
        json.beginObject();
        json.key("playing");
        json.value(false);
        json.key("starts");
        json.value(uint32_t{0});
        json.key("stops");
        json.value(uint32_t{0});
        json.endObject();
    }
    json.endObject();
    return json.text();
}

// The outer frame is the count when the dump was made, the inner ones the counts when each state
// was entered: a dump at frame 120 may list a change from frame 118. Entries keep the order they
// are given in, and a count of 0 gives an empty array without reading the pointer. The list is not
// cleared here; that is left to the caller.
std::string dumpTransitions(const StateTransition* transitions, size_t count, uint64_t frame) {
    JsonWriter json;
    json.beginObject();
    json.member("frame", frame);
    json.key("transitions");
    json.beginArray();
    for (size_t i = 0; i < count; ++i) {
        json.beginObject();
        json.member("frame", transitions[i].frame);
        json.key("from");
        // Goes through writeState(), so a state looks the same here as under gameState in the full
        // dump.
        writeState(json, transitions[i].from);
        json.key("to");
        writeState(json, transitions[i].to);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return json.text();
}

}  // namespace zarnith
