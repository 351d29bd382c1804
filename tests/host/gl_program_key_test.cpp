// The OpenGL device's program keys and draw shapes: what of the device state they keep, their
// text forms, the program set file, and that every shape a key can describe compiles.
#include "host/gl/gl_draw_shape.h"
#include "host/gl/gl_program_key.h"
#include "host/gl/gl_program_set.h"
#include "host/gl/gl_shader_program.h"
#include "host/gl_scene_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zarnith {
namespace {

using Key = GlProgramKey;

// The lit, untransformed format that the fixture starts with: positions and normals for the
// lighting code, and two texture coordinate sets.
constexpr DWORD SceneFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2;
// XYZRHW marks the positions as already transformed, so tests switch to this format to reach the
// path without transform or lighting. It carries a diffuse colour instead of a normal.
constexpr DWORD ScreenFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Everything the key and the shape are derived from, held in one copyable value. A test changes
// the members or calls the helpers first and then asks for key() or shape(); both are worked out
// anew at every call, so later changes show up in later calls only.
struct StateFixture {
    DeviceStateBlock state{Key::MaxLights};
    DWORD fvf = SceneFormat;
    // Stages past the first two are zero-initialised. Stage 1 has a texture bound although its
    // default colour operation is disabled, so the tests also cover a bound texture that nothing
    // uses.
    Key::TextureKind kinds[Key::MaxStages] = {Key::Texture2D, Key::Texture2D};

    // Tests state only their differences from the device defaults: lighting on, stage 0 active,
    // later stages disabled, blending off. Their expected values rest on these defaults.
    StateFixture() { state.resetToDefaults(true); }
    // Fills and enables a slot. Only the type departs from the default light, and calling it again
    // for a slot replaces that light, which is how a directional light becomes a spot light in a
    // later test.
    void light(DWORD index, D3DLIGHTTYPE type) {
        D3DLIGHT8 l = DeviceStateBlock::defaultLight();
        l.Type = type;
        state.setLight(index, &l);
        state.lightEnable(index, TRUE);
    }
    void stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        state.setTextureStageState(stage, type, value);
    }
    Key key() const { return programKeyFor(state, fvf, kinds); }
    // Builds the shape from the same state, format and kinds as key(), so the two can be compared.
    // The texture details that a key doesn't take, such as format and mipmapping, get fixed values
    // here.
    GlDrawShape shape() const {
        GlDrawShape::Texture textures[Key::MaxStages];
        for (UINT i = 0; i < Key::MaxStages; ++i) {
            textures[i].kind = kinds[i];
            // An unbound stage gets format 0, so it names no pixel format; bound ones share one
            // format unless a test builds its own texture array.
            textures[i].format = kinds[i] == Key::NoTexture ? 0u : static_cast<DWORD>(D3DFMT_A8R8G8B8);
            textures[i].mipmapped = 1;
        }
        return GlDrawShape::of(state, fvf, textures);
    }
};

// One row of the table below: set changes a default fixture, and check looks at the unpacked
// description of the resulting key.
struct KeyCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::function<void(StateFixture&)> set;
    std::function<void(const Key::Description&)> check;
};

class ProgramKeyOfState : public ::testing::TestWithParam<KeyCase> {};

// Runs for each row. Besides the row's own check, it puts the key through its text form and
// compares it with the key derived by way of the draw shape, so a new row tests those paths too.
TEST_P(ProgramKeyOfState, KeepsWhatShapesTheProgram) {
    StateFixture f;
    GetParam().set(f);
    const Key key = f.key();
    GetParam().check(key.describe());
    // The text form gives the same key back.
    char text[Key::TextSize];
    key.format(text);
    Key parsed;
    // Fatal on failure, because comparing a key that was not parsed would only add a misleading
    // second error.
    ASSERT_TRUE(Key::parse(text, &parsed)) << text;
    EXPECT_EQ(parsed, key) << text;
    // The draw shape of the state replays to the same program, and reads back from its text.
    const GlDrawShape shape = f.shape();
    // The shape must lead to the key taken directly from the state. If the two derivations drifted
    // apart, a program built from a stored shape would not be the one the draw looks up.
    EXPECT_EQ(shape.programKey(), key);
    GlDrawShape again;
    ASSERT_TRUE(GlDrawShape::parse(shape.format(), &again)) << shape.format();
    EXPECT_EQ(again, shape) << shape.format();
}

INSTANTIATE_TEST_SUITE_P(
    States, ProgramKeyOfState,
    ::testing::Values(KeyCase{"EnabledLightsInSlotOrderWithGapsClosed",
                              [](StateFixture& f) {
                                  // Slots 1, 4 and 6 become lights 0, 1 and 2. The order is kept
                                  // because the kinds are checked by position, while the slot
                                  // numbers themselves are lost.
                                  f.light(1, D3DLIGHT_SPOT);
                                  f.light(4, D3DLIGHT_POINT);
                                  f.light(6, D3DLIGHT_DIRECTIONAL);
                              },
                              [](const Key::Description& d) {
                                  EXPECT_TRUE(d.lighting);
                                  ASSERT_EQ(d.lightCount, 3u);
                                  EXPECT_EQ(d.lights[0], Key::SpotLight);
                                  EXPECT_EQ(d.lights[1], Key::PointLight);
                                  EXPECT_EQ(d.lights[2], Key::DirectionalLight);
                              }},
                      KeyCase{"PretransformedVerticesAreNeverLit",
                              [](StateFixture& f) {
                                  // Lighting is still on in the device state and a light is
                                  // enabled, so the vertex format alone must turn both off in the
                                  // key.
                                  f.fvf = ScreenFormat;
                                  f.light(0, D3DLIGHT_DIRECTIONAL);
                              },
                              [](const Key::Description& d) {
                                  EXPECT_TRUE(d.pretransformed);
                                  EXPECT_FALSE(d.lighting);
                                  EXPECT_EQ(d.lightCount, 0u);
                              }},
                      KeyCase{"LightingOffKeepsNoLights",
                              [](StateFixture& f) {
                                  // The light stays enabled in its slot; the key must drop it
                                  // because the render state is off. Otherwise unlit draws would
                                  // get different keys for lights they ignore.
                                  f.light(0, D3DLIGHT_POINT);
                                  f.state.setRenderState(D3DRS_LIGHTING, FALSE);
                              },
                              [](const Key::Description& d) {
                                  EXPECT_FALSE(d.lighting);
                                  EXPECT_EQ(d.lightCount, 0u);
                              }},
                      KeyCase{"StagesEndAtTheFirstDisabledOne",
                              [](StateFixture& f) {
                                  // Stage 0 is active by default and stage 1 is switched on here,
                                  // but stage 2 remains disabled. The count therefore ends at 2,
                                  // and the operation set on stage 3 is never reached.
                                  f.stage(1, D3DTSS_COLOROP, D3DTOP_ADD);
                                  f.stage(3, D3DTSS_COLOROP, D3DTOP_MODULATE);
                              },
                              [](const Key::Description& d) {
                                  EXPECT_EQ(d.stages, 2u);
                                  EXPECT_EQ(d.combiners[1].colorOp, Key::Add);
                                  // Current stays current here because stage 0 comes before this
                                  // stage; the next case shows the different treatment in stage 0.
                                  EXPECT_EQ(d.combiners[1].colorArg2, Key::ArgCurrent);
                              }},
                      KeyCase{"FirstStageCurrentIsDiffuseAndDisabledAlphaPassesIt",
                              [](StateFixture& f) {
                                  // No stage comes before stage 0, so its current value is the
                                  // diffuse colour. Writing it as diffuse gives two spellings of
                                  // the same result one key.
                                  f.stage(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
                                  f.stage(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
                              },
                              [](const Key::Description& d) {
                                  EXPECT_EQ(d.combiners[0].colorArg2, Key::ArgDiffuse);
                                  // Disabled alpha is expressed as selecting the first argument,
                                  // here diffuse, so the alpha of the incoming colour goes through
                                  // unchanged.
                                  EXPECT_EQ(d.combiners[0].alphaOp, Key::SelectArg1);
                                  EXPECT_EQ(d.combiners[0].alphaArg1, Key::ArgDiffuse);
                              }},
                      KeyCase{"NothingBoundSamplesNothing", [](StateFixture& f) { f.kinds[0] = Key::NoTexture; },
                              [](const Key::Description& d) { EXPECT_EQ(d.kinds[0], Key::NoTexture); }},
                      KeyCase{"ATextureNoArgumentReadsIsNotSampled",
                              [](StateFixture& f) {
                                  // A texture is still bound. Colour and alpha are both redirected
                                  // to diffuse, since either one reading the texture would keep it
                                  // sampled; by default both do.
                                  f.stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                                  f.stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                                  f.stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
                                  f.stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                              },
                              [](const Key::Description& d) { EXPECT_EQ(d.kinds[0], Key::NoTexture); }},
                      KeyCase{"CameraSpaceReflectionDropsTheSetIndex",
                              [](StateFixture& f) {
                                  f.kinds[0] = Key::TextureCube;
                                  // The low bits ask for set 1, but a generated coordinate reads
                                  // no vertex set. The key stores 0, so that an index without
                                  // effect cannot split one program into several.
                                  f.stage(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1);
                                  f.stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
                              },
                              [](const Key::Description& d) {
                                  EXPECT_EQ(d.kinds[0], Key::TextureCube);
                                  EXPECT_EQ(d.coordinates[0].source, Key::CameraReflection);
                                  EXPECT_EQ(d.coordinates[0].set, 0u);
                                  EXPECT_TRUE(d.coordinates[0].transformed);
                              }},
                      KeyCase{"CameraSpacePositionAndNormal",
                              [](StateFixture& f) {
                                  f.stage(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
                                  // Stage 1 needs an active colour operation before its coordinate
                                  // source counts, as it is disabled by default.
                                  f.stage(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
                                  f.stage(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
                              },
                              [](const Key::Description& d) {
                                  EXPECT_EQ(d.coordinates[0].source, Key::CameraPosition);
                                  EXPECT_EQ(d.coordinates[1].source, Key::CameraNormal);
                                  // No transform flags were set, so generating a coordinate must
                                  // not by itself switch on the texture matrix.
                                  EXPECT_FALSE(d.coordinates[0].transformed);
                              }},
                      KeyCase{"VertexSetIndexIsKeptAndClamped",
                              [](StateFixture& f) {
                                  f.stage(0, D3DTSS_TEXCOORDINDEX, 1);
                                  f.stage(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
                                  // An index of 12 is beyond the sets a key can name and ends up
                                  // as the last one, while the 1 in stage 0 is in range and is
                                  // kept.
                                  f.stage(1, D3DTSS_TEXCOORDINDEX, 12);
                              },
                              [](const Key::Description& d) {
                                  EXPECT_EQ(d.coordinates[0].source, Key::VertexSet);
                                  EXPECT_EQ(d.coordinates[0].set, 1u);
                                  EXPECT_EQ(d.coordinates[1].set, Key::MaxTextureSets - 1);
                              }},
                      KeyCase{"AnUnknownGenerationModeReadsTheVertexSet",
                              [](StateFixture& f) { f.stage(0, D3DTSS_TEXCOORDINDEX, 0x50002); },
                              [](const Key::Description& d) {
                                  EXPECT_EQ(d.coordinates[0].source, Key::VertexSet);
                                  EXPECT_EQ(d.coordinates[0].set, 2u);
                              }},
                      KeyCase{"SpecularSumFollowsSpecularEnable",
                              [](StateFixture& f) { f.state.setRenderState(D3DRS_SPECULARENABLE, TRUE); },
                              [](const Key::Description& d) { EXPECT_TRUE(d.specularAdd); }}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Checks both directions: a key that held too much would build duplicate programs, and one that
// held too little would draw with the wrong program.
TEST(ProgramKey, StatesThatDrawTheSameShareAKeyAndOthersDoNot) {
    // The variants below start as copies of this fixture, so a difference between keys comes from
    // the named change alone.
    StateFixture base;
    base.light(0, D3DLIGHT_DIRECTIONAL);
    // Light data, matrices and the coordinates of a stage that samples nothing are uniforms
    // or unused: the same program.
    StateFixture same = base;
    D3DLIGHT8 moved = DeviceStateBlock::defaultLight();
    moved.Direction = D3DVECTOR{1.0f, 0.0f, 0.0f};
    // Replaces the whole light, type included. The default light has to be directional like the
    // one in base for the keys to match, leaving the direction as the only difference.
    same.state.setLight(0, &moved);
    same.kinds[1] = Key::TextureCube;  // stage 1 is disabled
    same.stage(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    EXPECT_EQ(same.key(), base.key());
    StateFixture untextured = base;
    // Taking the texture away makes the coordinate index of stage 0 irrelevant. With a texture
    // bound, the same kind of change does alter the key, as the list below shows.
    untextured.kinds[0] = Key::NoTexture;
    StateFixture untexturedElsewhere = untextured;
    untexturedElsewhere.stage(0, D3DTSS_TEXCOORDINDEX, 3);
    EXPECT_EQ(untexturedElsewhere.key(), untextured.key());

    // Each of these changes the code.
    const std::function<void(StateFixture&)> changes[] = {
        [](StateFixture& f) { f.light(3, D3DLIGHT_POINT); },
        [](StateFixture& f) { f.light(0, D3DLIGHT_SPOT); },
        [](StateFixture& f) { f.stage(0, D3DTSS_TEXCOORDINDEX, 1); },
        [](StateFixture& f) { f.stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2); },
        [](StateFixture& f) { f.kinds[0] = Key::TextureCube; },
        [](StateFixture& f) { f.stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X); },
        [](StateFixture& f) { f.fvf = ScreenFormat; },
    };
    // Every change gets a fresh copy of base, so the changes don't add up and a failure points at
    // one entry, counted from 0.
    for (size_t i = 0; i < std::size(changes); ++i) {
        StateFixture changed = base;
        changes[i](changed);
        EXPECT_NE(changed.key(), base.key()) << "change " << i;
    }
}

// A key has exactly one text form. Refusing everything else keeps an edited or damaged line from
// becoming a key that no state could produce.
TEST(ProgramKey, ParseRefusesWhatFormatNeverWrites) {
    StateFixture f;
    f.light(0, D3DLIGHT_DIRECTIONAL);
    char good[Key::TextSize];
    f.key().format(good);
    Key key;
    ASSERT_TRUE(Key::parse(good, &key));
    // Blanks and line ends around the text are allowed, so a line can be passed on as it was read
    // from a file.
    EXPECT_TRUE(Key::parse((std::string("  ") + good + " \r\n").c_str(), &key));

    // The text has ten words of eight lowercase hex digits. These seven zero words follow the
    // three in lit and stand for the stages after the first, which are unused.
    const std::string zeros = " 00000000 00000000 00000000 00000000 00000000 00000000 00000000";
    const std::string lit = "0000000a 00000031 00018640";  // lit, one directional light, one stage
    // The cases below mostly change one detail of this text. It must parse, or their refusal would
    // say nothing about the detail.
    ASSERT_TRUE(Key::parse((lit + zeros).c_str(), &key)) << "the base of the cases below";
    // The first entries break the layout: word count, letter case, word length or a character that
    // is no hex digit. Those from the stray bit onward are well formed but describe an impossible
    // key, so parse has to check the meaning as well as the digits.
    const char* const refused[] = {
        "",
        "0000000a 00000031",  // too few words
        "0000000A 00000031 00018640 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
        "0000000a 00000031 0001864 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
        "0000000a 00000031 00018640 00000000 00000000 00000000 00000000 00000000 00000000 00000000 0",
        "0000000a 00000031 00018640 00000000 00000000 00000000 00000000 00000000 00000000 0000000x",
        "0000008a 00000031 00018640 00000000 00000000 00000000 00000000 00000000 00000000 00000000",  // stray bit
        "00000008 00000031 00018640 00000000 00000000 00000000 00000000 00000000 00000000 00000000",  // unlit, lights
        "0000000a 00000031 00018640 00018640 00000000 00000000 00000000 00000000 00000000 00000000",  // beyond stages
        "0000000a 00000031 00018647 00000000 00000000 00000000 00000000 00000000 00000000 00000000",  // no such op
        "0000000a 00000031 000c8640 00000000 00000000 00000000 00000000 00000000 00000000 00000000",  // no such kind
        "0000000a 00000031 00c08640 00000000 00000000 00000000 00000000 00000000 00000000 00000000",  // set, untextured
        "0000000a 00000039 00018640 00000000 00000000 00000000 00000000 00000000 00000000 00000000",  // nine lights
    };
    for (const char* text : refused) EXPECT_FALSE(Key::parse(text, &key)) << "'" << text << "'";
}

// A shape keeps more than a key does: blending, depth comparison, filters, addressing and texture
// format count too. The first half shows what is dropped as having no effect, the second what must
// be kept.
TEST(DrawShape, LeavesOutWhatCannotChangeTheCodeAndKeepsWhatCan) {
    StateFixture base;
    base.light(0, D3DLIGHT_DIRECTIONAL);
    // With nothing sampled in stage 0, its filter has no effect and can be changed below without
    // changing the shape.
    base.kinds[0] = Key::NoTexture;
    StateFixture same = base;
    same.state.setRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);  // blending is off
    same.stage(0, D3DTSS_MINFILTER, D3DTEXF_POINT);           // nothing sampled
    same.stage(2, D3DTSS_ALPHAOP, D3DTOP_ADD);                // a disabled stage
    same.state.setRenderState(D3DRS_AMBIENT, 0x00808080u);    // data
    EXPECT_EQ(same.shape(), base.shape());

    // This one keeps its texture, because the filter and addressing changes below would be left
    // out of a shape that samples nothing.
    StateFixture sampled;
    const std::function<void(StateFixture&)> changes[] = {
        [](StateFixture& f) { f.state.setRenderState(D3DRS_ALPHABLENDENABLE, TRUE); },
        [](StateFixture& f) { f.state.setRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS); },
        [](StateFixture& f) { f.stage(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR); },
        [](StateFixture& f) { f.stage(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP); },
        [](StateFixture& f) { f.fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        StateFixture changed = sampled;
        changes[i](changed);
        EXPECT_NE(changed.shape(), sampled.shape()) << "change " << i;
    }
    GlDrawShape::Texture textures[Key::MaxStages];
    // Same kind as in sampled, but a compressed format, which the key does not record and the
    // shape must.
    textures[0] = GlDrawShape::Texture{D3DFMT_DXT1, Key::Texture2D, 1, 3};
    EXPECT_NE(GlDrawShape::of(sampled.state, sampled.fvf, textures), sampled.shape()) << "another format";
    // Only the width flag is given, so the texture counts as having a power-of-two width and
    // another height. That has to show in the shape even though format and kind match.
    textures[0] = GlDrawShape::Texture{D3DFMT_A8R8G8B8, Key::Texture2D, 1, GlDrawShape::PowerOfTwoWidth};
    EXPECT_NE(GlDrawShape::of(sampled.state, sampled.fvf, textures), sampled.shape()) << "a height not a power of 2";
}

TEST(DrawShape, ParseRefusesWhatFormatNeverWrites) {
    StateFixture f;
    f.light(0, D3DLIGHT_SPOT);
    const std::string good = f.shape().format();
    GlDrawShape shape;
    ASSERT_TRUE(GlDrawShape::parse(good, &shape)) << good;
    // The cases below cut the text at this position. The pattern is five characters long: the
    // count takes up the first three with its blanks, and the kind with its trailing blank the
    // other two.
    const size_t lights = good.find(" 1 2 ");  // one light, a spot
    // Without this check a changed text format would make the substr calls below work from npos
    // and fail in a confusing way.
    ASSERT_NE(lights, std::string::npos) << good;
    // The light cases splice at the found position. Replacing all five characters changes the kind
    // from 2 to 4 under the same count; replacing the first three turns the count into 9 and
    // leaves the old kind behind it.
    const std::string refused[] = {
        good.substr(4),                                              // no "draw"
        good.substr(0, good.size() - 2),                             // cut short
        good + " 0",                                                 // a word too many
        good.substr(0, lights) + " 1 4 " + good.substr(lights + 5),  // no such light
        good.substr(0, lights) + " 9 " + good.substr(lights + 3),    // nine lights
        good + "x",
    };
    for (const std::string& text : refused) EXPECT_FALSE(GlDrawShape::parse(text, &shape)) << "'" << text << "'";
}

TEST(ProgramSet, ReadsShapesSkipsOtherLinesAndKeepsEachOnce) {
    StateFixture lit, flat;
    lit.light(2, D3DLIGHT_SPOT);
    flat.fvf = ScreenFormat;
    const std::string a = lit.shape().format(), b = flat.shape().format();
    GlProgramSet set;
    UINT skipped = 0;
    // The text mixes both line endings, a comment after a shape, repeated shapes and a last line
    // without a line end. Only "not a shape" and "draw 1" count as skipped; comments, blank lines
    // and repeats do not.
    set.parse("# made by a tool\n\n" + a + "\r\n" + b + "  # the screen\nnot a shape\n" + a + "\ndraw 1\n" + b,
              &skipped);
    EXPECT_EQ(skipped, 2u);
    ASSERT_EQ(set.size(), 2u);
    // Shapes stay in the order of their first appearance, and the later repeats of a and b neither
    // move nor duplicate them.
    EXPECT_EQ(set[0], lit.shape());
    EXPECT_EQ(set[1], flat.shape());
    // The lookup goes by program key, so a caller can ask about a program without having the full
    // draw shape.
    EXPECT_TRUE(set.containsProgram(lit.key()));
    EXPECT_TRUE(set.containsProgram(flat.key()));
    StateFixture other;
    other.stage(0, D3DTSS_COLOROP, D3DTOP_ADD);
    EXPECT_FALSE(set.containsProgram(other.key()));
    // Its own text reads back the same.
    GlProgramSet again;
    again.parse(set.format(), &skipped);
    // The counter still held 2 from the first parse, so parse must set it anew rather than add to
    // it.
    EXPECT_EQ(skipped, 0u);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], set[0]);
    EXPECT_EQ(again[1], set[1]);
}

TEST(ProgramSet, HoldsAtMostItsCapacityAndReadsOnlyRegularFilesOfItsSize) {
    auto set = std::make_unique<GlProgramSet>();
    UINT added = 0;
    // Makes one attempt more than the capacity. The format number only serves to make each shape
    // different, since a repeat would not take up a new place.
    for (DWORD format = 1; added <= GlProgramSet::Capacity; ++format) {
        StateFixture f;
        GlDrawShape::Texture textures[Key::MaxStages];
        textures[0] = GlDrawShape::Texture{format, Key::Texture2D, 1, 3};
        const bool fits = set->add(GlDrawShape::of(f.state, f.fvf, textures));
        // Attempts 0 to Capacity - 1 must fit and the last must be refused. The counter also
        // advances on a refusal, which ends the loop.
        EXPECT_EQ(fits, added < GlProgramSet::Capacity) << added;
        ++added;
    }
    EXPECT_EQ(set->size(), GlProgramSet::Capacity);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zarnith-program-set-test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path big = folder / "big.txt";
    // One byte over the limit, and nothing but a comment line, so the size is the only reason to
    // refuse it. The temporary stream closes at the end of the statement, before the file is
    // loaded.
    std::ofstream(big) << std::string(GlProgramSet::MaxFileSize + 1, '#');
    auto other = std::make_unique<GlProgramSet>();
    UINT skipped = 0;
    EXPECT_FALSE(other->load(big.c_str(), &skipped));
    EXPECT_FALSE(other->load((folder / "missing.txt").c_str(), &skipped));
    // A folder exists and has a path like a file, so checking for existence alone would not be
    // enough to refuse it.
    EXPECT_FALSE(other->load(folder.c_str(), &skipped));
    const std::filesystem::path good = folder / "good.txt";
    std::ofstream(good) << set->format();
    // The same object is used after three failed loads, which must not keep it from taking a good
    // file. This also shows that the text of a full set stays within the size limit.
    EXPECT_TRUE(other->load(good.c_str(), &skipped));
    EXPECT_EQ(other->size(), GlProgramSet::Capacity);
    // The checks above are non-fatal, so the folder is removed even when one of them fails.
    std::filesystem::remove_all(folder);
}

// Every shape a key describes, also those the game does not draw with today, compiles and
// links on the driver.
class ProgramShapes : public test::GlSceneTest {};

// Describes the shapes directly instead of through device state, which reaches combinations that
// no other test here sets up, and then builds each as a real program.
TEST_F(ProgramShapes, EveryLightKindAndCoordinateSourceCompiles) {
    std::vector<Key::Description> shapes;
    const Key::LightKind kinds[] = {Key::PointLight, Key::SpotLight, Key::DirectionalLight};
    // Covers every light count from none to the maximum, both ends included.
    for (UINT count = 0; count <= Key::MaxLights; ++count) {
        Key::Description d;
        d.lighting = true;
        d.specularAdd = count % 2 == 1;
        d.lightCount = count;
        // The starting kind moves with the count: one light is a spot, two are directional and
        // point. From three lights on, every kind occurs in the same program.
        for (UINT i = 0; i < count; ++i) d.lights[i] = kinds[(i + count) % 3];
        d.stages = 1;
        d.kinds[0] = Key::Texture2D;
        shapes.push_back(d);
    }
    const Key::CoordinateSource sources[] = {Key::VertexSet, Key::CameraNormal, Key::CameraPosition,
                                             Key::CameraReflection};
    // Four descriptions, one for each pairing of the two flags, with every stage in use so that
    // the stages are also tested together.
    for (bool pretransformed : {false, true})
        for (bool transformed : {false, true}) {
            Key::Description d;
            d.pretransformed = pretransformed;
            d.stages = Key::MaxStages;
            for (UINT i = 0; i < Key::MaxStages; ++i) {
                // Stages 0 to 7 get cube, 2D, none, 2D, cube, none, cube, 2D. Active stages
                // without a texture thus sit between sampling ones.
                d.kinds[i] = i % 3 == 2 ? Key::NoTexture : (i % 2 == 0 ? Key::TextureCube : Key::Texture2D);
                // The casts rely on the operations and arguments being numbered from 0 without
                // gaps. The different cycle lengths, 6 and 5, vary the pairings from stage to
                // stage.
                d.combiners[i].colorOp = static_cast<Key::CombineOp>(i % 6);
                d.combiners[i].colorArg1 = static_cast<Key::CombineArg>(i % 5);
                d.coordinates[i].source = sources[i % 4];
                // Counts down from 7, so the set number differs from the stage number and a mix-up
                // of the two would not go unnoticed in the generated code.
                d.coordinates[i].set = 7 - i;
                d.coordinates[i].transformed = transformed;
            }
            shapes.push_back(d);
        }
    for (const Key::Description& d : shapes) {
        const Key key(d);
        char text[Key::TextSize];
        key.format(text);
        GlShaderProgram program;
        // Zeroed so that the failure message below prints an empty string if the build leaves no
        // text.
        char error[512] = {};
        EXPECT_TRUE(program.build(key, error, sizeof(error))) << text << ": " << error;
        // Released in each pass, also after a failed build, so that programs don't pile up in the
        // context over the loop.
        program.destroy();
    }
}

}  // namespace
}  // namespace zarnith
