// The message images (title, wave announcements, lives, results ...) drawn as flat quads.
#pragma once

#include "platform/d3dx.h"

namespace zarnith {

class MessageBoard {
public:
    static constexpr int ImageCount = 28;
    // Image numbers: the order of imageFiles.
    enum Image : int {
        TitleImage = 0,
        PausedImage = 1,
        HallOfFameImage = 2,
        OptionsImage = 3,
        CreditsImage = 4,
        Wave1Image = 5,    // to 12, wave 8
        Lives0Image = 13,  // to 16, three lives
        GameOverImage = 17,
        WaveClearedImage = 18,
        InvulnerableImage = 19,
        ShipLostImage = 20,
        BriefingImage = 21,
        GameTitleImage = 22,
        ScoreImage = 23,
        IntermissionImage = 24,
        NoDamageImage = 25,
        WaveFailedImage = 26,
        TimeRemainingImage = 27,
    };
    // The image files by image number.
    static const char* const imageFiles[ImageCount];

    MessageBoard() = default;
    virtual ~MessageBoard() = default;
    MessageBoard(const MessageBoard&) = delete;
    MessageBoard& operator=(const MessageBoard&) = delete;

    // textasset.x and the 28 images; missing files leave their entry empty.
    void load();
    // A second call does nothing.
    void release();
    // Image number `image` (0..27; others draw nothing) on the flat mesh, width x height HUD
    // units centred on (x, y), over everything; a fade below 1 darkens it toward black.
    // Leaves the depth test at D3DCMP_ALWAYS.
    void drawImage(int image, float x, float y, float width, float height, float fade);

    IDirect3DDevice8* device = nullptr;  // borrowed
    ID3DXBuffer* materialBuffer = nullptr;
    D3DXMATERIAL* materials = nullptr;
    IDirect3DTexture8* images[ImageCount] = {};
    ID3DXMesh* mesh = nullptr;

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    Mat44 scaling;
    Mat44 translation;
};

}  // namespace zarnith
