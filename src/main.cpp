// The desktop program: the SDL/OpenGL host, then the one game object, created and run.
#include "app/game_app.h"
#include "host/desktop_host.h"
#include "platform/host.h"
#include "platform/status.h"
#include "platform/windowing.h"

int main() {
    zarnith::DesktopHost host;
    zarnith::installHost(&host);

    int exitCode = 0;
    {
        zarnith::GameApp game;
        // A failed create has already shown its message; the program then ends with 0.
        if (zarnith::SUCCEEDED(game.create(zarnith::GetModuleHandleA(nullptr)))) exitCode = game.run();
    }
    zarnith::installHost(nullptr);
    return exitCode;
}
