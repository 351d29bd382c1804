/*
 * Turns failure codes, the shell's own and a few from the system, into the text of a message box.
 * AppShell::showError puts the text before its suffix, and the line breaks inside the strings
 * shape the box.
 */
#include "shell/device_catalog.h"

namespace zarnith {

// The result is a string literal: it is never null, stays valid for the whole run and must not be
// freed.
const char* errorMessageText(HRESULT code) {
    switch (code) {
        case D3DAPPERR_NODIRECT3D:
            return "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
                   "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
                   "was compiled with header files that match\nthe installed DirectX DLLs.";
        case D3DAPPERR_NOCOMPATIBLEDEVICES:
            return "Could not find any compatible Direct3D\ndevices.";
        case D3DAPPERR_NOWINDOWABLEDEVICES:
            return "This sample cannot run in a desktop\nwindow with the current display settings.\n"
                   "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\n"
                   "sample.";
        // This and the next four reasons, down to the one about the current desktop settings, are
        // chosen by referenceReason and shown with the reference rasterizer suffix.
        case D3DAPPERR_NOHARDWAREDEVICE:
            return "No hardware-accelerated Direct3D devices\nwere found.";
        case D3DAPPERR_HALNOTCOMPATIBLE:
            return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
                   "accelerator.";
        case D3DAPPERR_NOWINDOWEDHAL:
            return "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
                   "Press F2 while the app is running to see a\nlist of available devices and modes.";
        case D3DAPPERR_NODESKTOPHAL:
            return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
                   "desktop display settings.\n"
                   "Press F2 while the app is running to see a\nlist of available devices and modes.";
        case D3DAPPERR_NOHALTHISMODE:
            return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
                   "accelerator with the current desktop display\nsettings.\n"
                   "Press F2 while the app is running to see a\nlist of available devices and modes.";
        // Raised by recreateGraphicsDevice when the old device still has references after its
        // release.
        case D3DAPPERR_NONZEROREFCOUNT:
            return "A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
                   "cleaned up).";
        case D3DAPPERR_RESIZEFAILED:
            return "Could not reset the Direct3D device.";
        // Shown as a plain warning without a suffix, after which createGraphicsDevice carries on.
        case D3DAPPERR_NULLREFDEVICE:
            return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\n"
                   "computer only has a reduced-functionality reference device\n"
                   "installed.  Install the DirectX SDK to get the full\nreference device.\n";
        case E_OUTOFMEMORY:
            return "Not enough memory.";
        case D3DERR_OUTOFVIDEOMEMORY:
            return "Not enough video memory.";
        // Also reached by E_FAIL, which createGraphicsDevice returns when a call succeeds but
        // yields no device.
        default:
            return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

}  // namespace zarnith
