// What the web host asks of the page and of the browser's storage, in web_page.js (linked as
// a JavaScript library): the page's message and status hooks, the screen's size, the
// cursor, and the IndexedDB-backed settings folder.
#pragma once

extern "C" {
// The page shows caption and text over the canvas.
void zarnith_web_show_message(const char* caption, const char* text);
// The canvas's drawing buffer is now width x height: the page rescales it.
void zarnith_web_canvas_resized(int width, int height);
void zarnith_web_set_cursor_visible(int visible);
// The screen's size in device pixels.
int zarnith_web_screen_width();
int zarnith_web_screen_height();
// Mounts folder from IndexedDB, fills it with what was kept, then calls zarnithStart.
void zarnith_web_mount_storage(const char* folder);
// Hands the kept folder's files to IndexedDB (finishing in the background).
void zarnith_web_save_storage();
// The game has ended with exitCode: the page says so.
void zarnith_web_game_ended(int exitCode);
}
