// What the screens of the real game draw, read through zarnith-sim's `calls` on the
// generated data set: the HUD in play, the pause overlay, the cockpit and the chase view,
// and what a frame reads as after its resources or the whole game are gone.
#include "e2e/game_script.h"
#include "e2e/json_reader.h"
#include "e2e/sim_runner.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zarnith {
namespace {

using test::JsonValue;
using test::newGame;
using test::press;

// The lines of a run split into `calls` frames and state dumps.
struct Lines {
    // Both lists keep the order of the script: frames[0] is what the first calls directive
    // printed, even with a dump in between.
    std::vector<JsonValue> frames;
    std::vector<JsonValue> dumps;
};

// Every file a frame's calls name through the given argument ("texture", "streamData").
std::set<std::string> filesNamed(const JsonValue& frame, const std::string& argument) {
    std::set<std::string> files;
    for (const JsonValue& call : frame["calls"].items) {
        // Calls without this argument, null resources and resources that came from no file are
        // passed over. The set holds a file once however often the frame names it.
        const JsonValue& resource = call[argument];
        if (resource.type == JsonValue::Type::Object && resource["file"].type == JsonValue::Type::String)
            files.insert(resource["file"].text);
    }
    return files;
}

std::vector<const JsonValue*> callsNamed(const JsonValue& frame, const std::string& name) {
    // The pointers lead into the given frame, so the frame must outlive them and stay unchanged.
    std::vector<const JsonValue*> found;
    for (const JsonValue& call : frame["calls"].items)
        if (call["call"].text == name) found.push_back(&call);
    return found;
}

class FrameCallsE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        data_ = std::string(ZARNITH_BINARY_DIR) + "/data";
        // Without a generated data set the tests are skipped, not failed; skybox.x stands for the
        // whole set in this check.
        if (!std::filesystem::exists(data_ / "skybox.x")) GTEST_SKIP() << "no data set generated in " << data_;
    }

    // Puts the data directive ahead of the script, runs it and sorts the printed lines. EXPECT is
    // used since ASSERT cannot leave a function that returns a value; the tests therefore check
    // the list sizes before they index them.
    Lines run(const std::string& script) {
        const test::SimResult r = folder_.run("data " + data_.string() + "\n" + script);
        EXPECT_EQ(r.status, 0) << r.err;
        Lines lines;
        // A state dump is known by its gameState key; a calls line has just frame, droppedCalls
        // and calls.
        for (const JsonValue& line : r.dumps)
            (line.find("gameState") != nullptr ? lines.dumps : lines.frames).push_back(line);
        return lines;
    }

    test::SimFolder folder_;
    std::filesystem::path data_;
};

TEST_F(FrameCallsE2e, AHudFrameInPlayReadsAsTheInterfaceSpellsIt) {
    const Lines r = run(newGame() + "frames 5\ncalls\ndump\n");
    ASSERT_EQ(r.frames.size(), 1u);
    ASSERT_EQ(r.dumps.size(), 1u);
    const JsonValue& frame = r.frames[0];
    EXPECT_EQ(frame.keys(), (std::vector<std::string>{"frame", "droppedCalls", "calls"}));
    EXPECT_EQ(frame["frame"].asInt(), r.dumps[0]["frame"].asInt()) << "the frame the dump after it counts";
    EXPECT_EQ(frame["droppedCalls"].asInt(), 0);

    // One scene, presented last, every call answered S_OK.
    const std::vector<JsonValue>& calls = frame["calls"].items;
    ASSERT_GT(calls.size(), 100u);
    EXPECT_EQ(callsNamed(frame, "BeginScene").size(), 1u);
    EXPECT_EQ(callsNamed(frame, "EndScene").size(), 1u);
    EXPECT_EQ(calls.back()["call"].text, "Present");
    for (const JsonValue& call : calls) EXPECT_EQ(call["result"].text, "S_OK") << call["call"].text;

    // The HUD's pieces, each by the file it was loaded from.
    const std::set<std::string> textures = filesNamed(frame, "texture");
    for (const char* file : {"radar.png", "shiph.png", "health-full.png", "lives3.png", "score.png", "font.png"})
        EXPECT_EQ(textures.count(file), 1u) << file;
    EXPECT_EQ(filesNamed(frame, "streamData").count("radar.x"), 1u);

    // The score read-out: eight digits of two triangles from the font's own buffer.
    const JsonValue* readOut = nullptr;
    // The read-out is found by its vertex buffer, which no file was loaded into. The key is looked
    // up first so that a draw without streamData is not taken for it; if several draws match, the
    // last one counts.
    for (const JsonValue* draw : callsNamed(frame, "DrawPrimitive"))
        if (draw->find("streamData") != nullptr && (*draw)["streamData"]["file"].type == JsonValue::Type::Null)
            readOut = draw;
    ASSERT_NE(readOut, nullptr);
    EXPECT_EQ(readOut->keys(), (std::vector<std::string>{"call", "primitiveType", "startVertex", "primitiveCount",
                                                         "fvf", "stride", "streamData", "result"}));
    EXPECT_EQ((*readOut)["primitiveType"].text, "D3DPT_TRIANGLELIST");
    EXPECT_EQ((*readOut)["primitiveCount"].asInt(), 16);
    EXPECT_EQ((*readOut)["fvf"].text, "D3DFVF_XYZRHW|D3DFVF_TEX1");
    // Four floats of transformed position take 16 bytes and one pair of texture coordinates 8,
    // together 24.
    EXPECT_EQ((*readOut)["stride"].asInt(), 24);
    EXPECT_EQ((*readOut)["streamData"].keys(),
              (std::vector<std::string>{"type", "file", "length", "fvf", "released"}));
    EXPECT_EQ((*readOut)["streamData"]["type"].text, "D3DRTYPE_VERTEXBUFFER");

    const JsonValue* font = nullptr;
    for (const JsonValue* set : callsNamed(frame, "SetTexture"))
        if ((*set)["texture"]["file"].text == "font.png") font = set;
    ASSERT_NE(font, nullptr);
    EXPECT_EQ((*font)["texture"].keys(),
              (std::vector<std::string>{"type", "file", "width", "height", "levels", "format", "released"}));
    EXPECT_EQ((*font)["texture"]["format"].text, "D3DFMT_A8R8G8B8");
    EXPECT_EQ((*font)["texture"]["levels"].asInt(), 1);
    EXPECT_FALSE((*font)["texture"]["released"].flag);

    // States by name with their values as they read: switches as booleans, enumerations
    // by name, colours in hexadecimal; transforms as 16 numbers; materials by their fields.
    bool zAlways = false;
    for (const JsonValue* set : callsNamed(frame, "SetRenderState")) {
        EXPECT_EQ(set->keys(), (std::vector<std::string>{"call", "state", "value", "result"}));
        // rfind with position 0 can match just at the start, so a result of 0 means the text
        // begins with the prefix.
        EXPECT_EQ((*set)["state"].text.rfind("D3DRS_", 0), 0u) << (*set)["state"].text;
        const std::string& state = (*set)["state"].text;
        if (state == "D3DRS_LIGHTING" || state == "D3DRS_ZWRITEENABLE") {
            EXPECT_EQ((*set)["value"].type, JsonValue::Type::Bool) << state;
        }
        if (state == "D3DRS_TEXTUREFACTOR") {
            EXPECT_EQ((*set)["value"].text.rfind("0x", 0), 0u);
            // 0x and eight digits make ten characters, so leading zeros are kept: 0x00FFFFFF, not
            // 0xFFFFFF.
            EXPECT_EQ((*set)["value"].text.size(), 10u) << (*set)["value"].text;
        }
        // With D3DCMP_ALWAYS the depth test passes whatever is in the depth buffer; one such call
        // in the frame is enough.
        if (state == "D3DRS_ZFUNC" && (*set)["value"].text == "D3DCMP_ALWAYS") zAlways = true;
    }
    EXPECT_TRUE(zAlways) << "the HUD is drawn over everything";
    for (const JsonValue* set : callsNamed(frame, "SetTextureStageState"))
        EXPECT_EQ((*set)["type"].text.rfind("D3DTSS_", 0), 0u) << (*set)["type"].text;
    ASSERT_FALSE(callsNamed(frame, "SetTransform").empty());
    for (const JsonValue* set : callsNamed(frame, "SetTransform")) {
        EXPECT_EQ((*set)["state"].text.rfind("D3DTS_", 0), 0u);
        EXPECT_EQ((*set)["matrix"].items.size(), 16u);
    }
    const std::vector<const JsonValue*> materials = callsNamed(frame, "SetMaterial");
    ASSERT_FALSE(materials.empty());
    EXPECT_EQ((*materials[0])["material"].keys(),
              (std::vector<std::string>{"diffuse", "ambient", "specular", "emissive", "power"}));
    EXPECT_EQ((*materials[0])["material"]["diffuse"].items.size(), 4u);
    const std::vector<const JsonValue*> lights = callsNamed(frame, "SetLight");
    ASSERT_FALSE(lights.empty());
    EXPECT_EQ((*lights[0])["light"]["type"].text.rfind("D3DLIGHT_", 0), 0u);
    EXPECT_EQ((*lights[0])["light"]["position"].items.size(), 3u);
}

TEST_F(FrameCallsE2e, ThePauseOverlayIsDrawnOverThePausedScene) {
    // The first calls line shows the frame just before the key, as a check that paused.png is not
    // drawn in play. The second is taken two frames after the key.
    const Lines r = run(newGame() + "frames 50\ncalls\n" + press("PAUSE", 0) + "frames 2\ncalls\ndump\n");
    ASSERT_EQ(r.frames.size(), 2u);
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0]["gameState"].text, "Paused");
    EXPECT_EQ(filesNamed(r.frames[0], "texture").count("paused.png"), 0u) << "not while playing";

    const JsonValue& paused = r.frames[1];
    const std::set<std::string> textures = filesNamed(paused, "texture");
    EXPECT_EQ(textures.count("paused.png"), 1u);
    EXPECT_EQ(textures.count("radar.png"), 1u) << "the HUD stays under the overlay";
    // The message comes after the scene and the HUD, over a darkened screen.
    size_t radar = 0, message = 0;
    const std::vector<JsonValue>& calls = paused["calls"].items;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i]["call"].text != "SetTexture") continue;
        // Both indexes end at the last SetTexture for their file, so the check below compares the
        // last uses: radar at 80 and message at 95 would pass. Without a SetTexture for
        // paused.png, message would stay 0 and fail.
        if (calls[i]["texture"]["file"].text == "radar.png") radar = i;
        if (calls[i]["texture"]["file"].text == "paused.png") message = i;
    }
    EXPECT_GT(message, radar);
}

TEST_F(FrameCallsE2e, TheCockpitAndTheChaseViewDrawTheirOwnModels) {
    // F1 is pressed after the first frame has been read, so frames[0] is the cockpit and frames[1]
    // the outside view, which the state dump shows as viewMode 0.
    const Lines r = run(newGame() + "frames 20\ncalls\n" + press("F1", 0) + "frames 2\ncalls\ndump\n");
    ASSERT_EQ(r.frames.size(), 2u);
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0]["viewMode"].asInt(), 0);

    const JsonValue& cockpit = r.frames[0];
    const std::set<std::string> cockpitStreams = filesNamed(cockpit, "streamData");
    EXPECT_EQ(cockpitStreams.count("cockpit.x"), 1u);
    EXPECT_EQ(cockpitStreams.count("ship.x"), 0u) << "no hull seen from inside";
    const std::set<std::string> cockpitTextures = filesNamed(cockpit, "texture");
    for (const char* file : {"cockpitpanel.jpg", "cockpit-lights.jpg", "cockpitframe.jpg"})
        EXPECT_EQ(cockpitTextures.count(file), 1u) << file;
    // The panel and its lights share one draw on two stages.
    bool lightsOnStageOne = false;
    // Stages count from 0: stage 1 is the second texture of a draw, combined with the one on stage
    // 0.
    for (const JsonValue* set : callsNamed(cockpit, "SetTexture"))
        if ((*set)["stage"].asInt() == 1 && (*set)["texture"]["file"].text == "cockpit-lights.jpg")
            lightsOnStageOne = true;
    EXPECT_TRUE(lightsOnStageOne);

    const JsonValue& chase = r.frames[1];
    EXPECT_EQ(filesNamed(chase, "streamData").count("cockpit.x"), 0u);
    // Reflections are on by default: the mirror pass draws the hull from a copy of ship.x
    // with positions and normals only, under the cube map.
    std::set<std::string> hullFormats;
    // Collects the distinct vertex formats. The exact comparison below also shows that
    // SetStreamSource binds no ship.x buffer with texture coordinates in this frame.
    for (const JsonValue* set : callsNamed(chase, "SetStreamSource"))
        if ((*set)["streamData"]["file"].text == "ship.x") hullFormats.insert((*set)["streamData"]["fvf"].text);
    EXPECT_EQ(hullFormats, (std::set<std::string>{"D3DFVF_XYZ|D3DFVF_NORMAL"}));
    bool cubeMap = false;
    // If no cube texture were set, the checks inside the loop would not run at all, so the flag
    // must be checked afterwards.
    for (const JsonValue* set : callsNamed(chase, "SetTexture"))
        if ((*set)["texture"]["type"].text == "D3DRTYPE_CUBETEXTURE") {
            cubeMap = true;
            EXPECT_EQ((*set)["texture"]["file"].text, "cubemap.dds");
            EXPECT_EQ((*set)["texture"].keys(),
                      (std::vector<std::string>{"type", "file", "edgeLength", "levels", "format", "released"}));
        }
    EXPECT_TRUE(cubeMap);
}

TEST_F(FrameCallsE2e, AFrameKeepsReadingAsDrawnAfterItsResourcesAreGone) {
    // Alt+Enter makes a new device: the frame before names resources now released, the frame
    // after names the new ones, made in it.
    const Lines toggled = run("frames 3\ncalls\nmessage WM_COMMAND 40003\ncalls\nframes 1\ncalls\n");
    ASSERT_EQ(toggled.frames.size(), 3u);
    // The second calls line comes after the toggle but before a new frame, so it reads frame 3
    // again. The count goes on across the new device, from 3 to 4.
    EXPECT_EQ(toggled.frames[0]["frame"].asInt(), 3);
    EXPECT_EQ(toggled.frames[1]["frame"].asInt(), 3);
    EXPECT_EQ(toggled.frames[2]["frame"].asInt(), 4);
    // The return type is spelled out because the two returns, a pointer and nullptr, would not
    // deduce to the same type. The pointer leads into the frame passed in.
    const auto sky = [](const JsonValue& frame) -> const JsonValue* {
        for (const JsonValue* set : callsNamed(frame, "SetTexture"))
            if ((*set)["texture"]["file"].text == "skyfront.jpg") return &(*set)["texture"];
        return nullptr;
    };
    ASSERT_NE(sky(toggled.frames[0]), nullptr);
    ASSERT_NE(sky(toggled.frames[1]), nullptr);
    ASSERT_NE(sky(toggled.frames[2]), nullptr);
    EXPECT_FALSE((*sky(toggled.frames[0]))["released"].flag);
    EXPECT_TRUE((*sky(toggled.frames[1]))["released"].flag) << "the same frame, read after the new device";
    // The recorded description must outlast the texture: its width reads the same before and after
    // the release.
    EXPECT_EQ((*sky(toggled.frames[1]))["width"].text, (*sky(toggled.frames[0]))["width"].text);
    EXPECT_FALSE((*sky(toggled.frames[2]))["released"].flag);
    // The new device's textures are created before its first Present, so their creation falls in
    // frame 4.
    EXPECT_FALSE(callsNamed(toggled.frames[2], "CreateTexture").empty());

    // After the game closed its window, the last frame is still there to read.
    const Lines closed = run("frames 2\nmessage WM_CLOSE\nframes 3\ncalls\n");
    ASSERT_EQ(closed.frames.size(), 1u);
    // The three frames asked for after WM_CLOSE present nothing, so the last frame is still number
    // 2.
    EXPECT_EQ(closed.frames[0]["frame"].asInt(), 2);
    ASSERT_NE(sky(closed.frames[0]), nullptr);
    EXPECT_TRUE((*sky(closed.frames[0]))["released"].flag);
}

struct BadCallsCase {
    const char* script;
    const char* error;
};

// The line numbers count from the first line of the script, since no data directive is put ahead
// of it here. In the second row the minimized game presents nothing during its three frames, so
// calls still has no frame to read.
const BadCallsCase badCallsCases[] = {
    {"calls\nframes 1\n", "line 1: calls: no frame has been presented yet\n"},
    {"message WM_SIZE SIZE_MINIMIZED\nframes 3\ncalls\n", "line 3: calls: no frame has been presented yet\n"},
    {"frames 1\ncalls all\n", "line 2: usage: calls\n"},
    {"device gl\nframes 1\ncalls\n", "line 3: calls needs device recording (the OpenGL device keeps no call log)\n"},
};

class BadCallsDirective : public testing::TestWithParam<BadCallsCase> {};

TEST_P(BadCallsDirective, IsAScriptError) {
    const BadCallsCase& c = GetParam();
    // The cases use a folder of their own instead of the fixture above, so they are not skipped
    // when no data set is generated.
    test::SimFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const test::SimResult r = folder.run(c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_EQ(r.err, c.error) << c.script;
    EXPECT_TRUE(r.out.empty()) << c.script;
}

// The case names come from the scripts, and GoogleTest wants them unique, so two rows must not
// share a script.
INSTANTIATE_TEST_SUITE_P(Scripts, BadCallsDirective, testing::ValuesIn(badCallsCases),
                         test::CaseNameFrom<&BadCallsCase::script>());

}  // namespace
}  // namespace zarnith
