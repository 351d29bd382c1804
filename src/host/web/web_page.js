// The web host's calls into the page and the browser's storage (see web_page.h).
mergeInto(LibraryManager.library, {
  zarnith_web_show_message: function(caption, text) {
    var c = UTF8ToString(caption), t = UTF8ToString(text);
    console.log('zarnith: ' + c + ': ' + t);
    if (Module['showMessage']) Module['showMessage'](c, t);
  },
  zarnith_web_canvas_resized: function(width, height) {
    if (Module['canvasResized']) Module['canvasResized'](width, height);
  },
  zarnith_web_set_cursor_visible: function(visible) {
    if (Module['canvas']) Module['canvas'].style.cursor = visible ? 'default' : 'none';
  },
  zarnith_web_screen_width: function() {
    return Math.round(screen.width * (window.devicePixelRatio || 1));
  },
  zarnith_web_screen_height: function() {
    return Math.round(screen.height * (window.devicePixelRatio || 1));
  },
  zarnith_web_mount_storage: function(folder) {
    var path = UTF8ToString(folder);
    try { FS.mkdir(path); } catch (e) {}
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function(error) {
      if (error) console.warn('zarnith: the kept settings could not be read: ' + error);
      Module['ccall']('zarnithStart', null, [], []);
    });
  },
  zarnith_web_save_storage: function() {
    FS.syncfs(false, function(error) {
      if (error) console.warn('zarnith: the settings could not be kept in the browser: ' + error);
      if (Module['settingsSaved']) Module['settingsSaved'](!error);
    });
  },
  zarnith_web_game_ended: function(exitCode) {
    if (Module['gameEnded']) Module['gameEnded'](exitCode);
  },
});
