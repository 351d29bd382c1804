#!/usr/bin/env python3
"""The browser version in headless Chromium: it starts, its sound waits for the first key,
the keys reach its menus, a wave starts, draws and sounds, losing the focus pauses it, the main
menu looks as the desktop's does at the same moment, a changed setting survives a reload,
a hall of fame seeded in the page's storage is shown as the desktop shows it and is kept through
the game's saving and reloads,
a click in the wave locks the pointer, Alt+Enter switches the browser's full screen, the page asks
for nothing but its own files, and a browser without WebGL 2 is told so.

usage: browser_test.py --site DIR --chromium PATH --work DIR [--desktop-menu PNG]
                       [--hall-settings REG --desktop-hall PNG]
  --desktop-menu is the desktop's shot of the main menu (the simulator's, at the canvas's
  size, written by scripts/test-web), which the browser's is compared with.
  --hall-settings is a settings file with a seeded hall of fame, --desktop-hall the desktop's
  shot of its HALL OF FAME screen.
"""

import argparse
import functools
import http.server
import json
import os
import re
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp_pipe import Browser  # noqa: E402
import png_pixels  # noqa: E402

# The page's sound: emscripten's OpenAL keeps its context in the script's global AL, with the
# browser's audio context and the sources (AL_PLAYING is 0x1012).
SOUND = ("(function(){ if (typeof AL === 'undefined' || !AL.currentCtx) return null; var c = AL.currentCtx, n = 0;"
         " for (var k in c.sources) if (c.sources[k].state === 0x1012) n++;"
         " return {audio: c.audioCtx.state, playing: n}; })()")
STATE = "(typeof Module !== 'undefined' && Module.calledRun ? Module.ccall('zarnithGameState', 'string', [], []) : '')"
# Keys as the browser sends them: code, key, the old key code.
KEYS = {
    "Enter": ("Enter", "Enter", 13),
    "Escape": ("Escape", "Escape", 27),
    "ArrowDown": ("ArrowDown", "ArrowDown", 40),
    "ArrowUp": ("ArrowUp", "ArrowUp", 38),
}
# The main menu's look agrees with the desktop's: the mean difference of a 32 x 24 grid of cell
# colours, per channel out of 255. Measured: about 1.5 for the two at about the same moment
# (the background moves), 4.7 with red and blue swapped, 5.3 with half the picture lost, 13.6
# against a black one.
# The wave is only checked for being drawn: its view moves from frame to frame (the desktop's own
# shots of one wave half a second apart differ by 5 to 14), and the browser's frames do not fall at
# the simulator's moments.
MENU_TOLERANCE = 3.0
# The hall of fame is compared over its table (the stars behind it move): the rows' part of the
# picture, as shares of its width and height, in 10-pixel cells at 640 x 480. Measured: 2.2 to 2.5
# for the seeded table against the desktop's, 7.3 for the default table against it.
HALL_TABLE = (0.075, 0.333, 0.6875, 0.854)
HALL_COLUMNS, HALL_LINES = 40, 25
HALL_TOLERANCE = 4.5


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok: " + what)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(site):
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Game:
    def __init__(self, browser, origin):
        self.browser = browser
        self.origin = origin

    def state(self):
        return self.browser.evaluate(STATE)

    def start(self, timeout=120):
        """Waits until the game runs; its first state."""
        if not self.browser.wait_for(STATE + " !== ''", timeout):
            raise Failure("the game did not start within %d s (page says: %s)" % (timeout, self.message()))
        return self.state()

    def message(self):
        return self.browser.evaluate(
            "document.getElementById('message').hidden ? '' : document.getElementById('text').textContent")

    def press(self, name, settle=0.6):
        code, key, key_code = KEYS[name]
        # Menus ignore keys for a moment after they open and repeat a held key soon after, and
        # they read the keys once a frame: a short press after a pause is one press.
        self.browser.pump(settle)
        self.browser.key(code, key, key_code, down_seconds=0.06)

    def reach(self, key, state, timeout=30, tries=3):
        for _ in range(tries):
            self.press(key)
            if self.browser.wait_for(STATE + " === '%s'" % state, timeout / tries):
                return True
        return False

    def alt_enter(self):
        """Alt+Enter as the browser's keyboard sends it (modifier 1 is Alt)."""
        call = self.browser.call
        call("Input.dispatchKeyEvent", {"type": "rawKeyDown", "code": "AltLeft", "key": "Alt",
                                        "windowsVirtualKeyCode": 18, "modifiers": 1})
        call("Input.dispatchKeyEvent", {"type": "rawKeyDown", "code": "Enter", "key": "Enter",
                                        "windowsVirtualKeyCode": 13, "modifiers": 1})
        self.browser.pump(0.06)
        call("Input.dispatchKeyEvent", {"type": "keyUp", "code": "Enter", "key": "Enter",
                                        "windowsVirtualKeyCode": 13, "modifiers": 1})
        call("Input.dispatchKeyEvent", {"type": "keyUp", "code": "AltLeft", "key": "Alt",
                                        "windowsVirtualKeyCode": 18, "modifiers": 0})

    def click_canvas(self):
        """The left button pressed and let go in the middle of the canvas."""
        x, y = self.browser.evaluate("(function(){var r=document.getElementById('canvas').getBoundingClientRect();"
                                     "return [r.left + r.width / 2, r.top + r.height / 2];})()")
        for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
            self.browser.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                           "buttons": buttons, "clickCount": 1})
            self.browser.pump(0.1)

    def full_screen_element(self):
        return self.browser.evaluate("document.fullscreenElement ? document.fullscreenElement.id : ''")

    def canvas_png(self):
        """The canvas at its own resolution, as the page shows it."""
        box = self.browser.evaluate(
            "(function(){var c=document.getElementById('canvas'),r=c.getBoundingClientRect();"
            "return [r.left,r.top,r.width,r.height,c.width,c.height];})()")
        left, top, width, height, pixels_wide, _ = box
        shot = self.browser.call("Page.captureScreenshot", {
            "format": "png", "clip": {"x": left, "y": top, "width": width, "height": height,
                                      "scale": pixels_wide / width}})
        import base64
        return base64.b64decode(shot["data"])

    def settings_text(self):
        return self.browser.evaluate(
            "(function(){try{return Module.FS.readFile('/settings/zarnith.reg',{encoding:'utf8'});}"
            "catch(e){return '';}})()")


def headlight(text):
    m = re.search(r'"Headlight"=dword:([0-9a-fA-F]{8})', text or "")
    return int(m.group(1), 16) if m else None


def hall_of_fame(text):
    """The table a settings file holds: (initials, score) of each row it names."""
    names = dict(re.findall(r'"Name(\d+)"="([^"]*)"', text or ""))
    scores = dict(re.findall(r'"Score(\d+)"=dword:([0-9a-fA-F]{8})', text or ""))
    return [(names.get(str(i)), int(scores[str(i)], 16) if str(i) in scores else None) for i in range(10)]


def keep_settings(game, text):
    """Writes the page's settings file and keeps it in IndexedDB, as the game's own saving does."""
    game.browser.evaluate(
        "(function(t){ Module.keptSettings = null; Module.FS.writeFile('/settings/zarnith.reg', t);"
        " Module.FS.syncfs(false, function(e){ Module.keptSettings = e ? String(e) : 'ok'; }); })(%s)"
        % json.dumps(text))
    check(game.browser.wait_for("Module.keptSettings !== null", 20) and
          game.browser.evaluate("Module.keptSettings") == "ok", "the seeded settings file is kept in IndexedDB")


def reload(game):
    game.browser.call("Page.reload", {"ignoreCache": True})
    game.browser.pump(1.0)
    game.start()
    check(game.reach("Enter", "MainMenu"), "the reloaded game reaches the main menu")


def hall_shot(game, work, name):
    """From the main menu, its cursor on NEW GAME: HALL OF FAME, a second of it; its picture."""
    game.press("ArrowDown")
    game.press("ArrowDown")
    check(game.reach("Enter", "HallOfFameScreen", tries=1), "HALL OF FAME opens the table (%s)" % game.state())
    game.browser.pump(1.0)
    png = game.canvas_png()
    with open(os.path.join(work, name), "wb") as f:
        f.write(png)
    return png_pixels.decode(png)


def check_kept_hall(game, args):
    """A seeded table in the page's storage is shown as the desktop shows it, and the game's own
    saving and reloads keep it."""
    seeded_text = open(args.hall_settings).read()
    seeded = hall_of_fame(seeded_text)
    desktop = png_pixels.decode(open(args.desktop_hall, "rb").read())
    check(seeded[0] == ("ZRN", 123456), "the seeded file holds a table unlike the default (%s)" % (seeded[:1],))

    reload(game)
    default = hall_shot(game, args.work, "browser-hall-default.png")
    keep_settings(game, seeded_text)
    reload(game)
    shown = hall_shot(game, args.work, "browser-hall.png")
    wrong = hall_difference(default, desktop)
    right = hall_difference(shown, desktop)
    check(wrong >= HALL_TOLERANCE, "the default table does not pass for the seeded one (difference %.2f)" % wrong)
    check(right < HALL_TOLERANCE, "the seeded hall of fame looks as on the desktop (difference %.2f)" % right)

    # The game saves the whole file on leaving the options: the table goes with it.
    reload(game)
    toggle_headlight(game)
    check(hall_of_fame(game.settings_text()) == seeded, "the game's saving keeps the seeded table (%s)"
          % (hall_of_fame(game.settings_text())[:2],))
    reload(game)
    check(hall_of_fame(game.settings_text()) == seeded, "the table is still kept after another reload")
    again = hall_difference(hall_shot(game, args.work, "browser-hall-again.png"), desktop)
    check(again < HALL_TOLERANCE, "the kept hall of fame still looks as on the desktop (difference %.2f)" % again)


def table_part(image):
    width, height, rows = image
    left, top = int(HALL_TABLE[0] * width), int(HALL_TABLE[1] * height)
    right, bottom = int(HALL_TABLE[2] * width), int(HALL_TABLE[3] * height)
    return (right - left, bottom - top, [row[left * 3:right * 3] for row in rows[top:bottom]])


def hall_difference(a, b):
    return png_pixels.grid_difference(table_part(a), table_part(b), HALL_COLUMNS, HALL_LINES)


def toggle_headlight(game):
    """From the main menu of no running game, its cursor on NEW GAME: OPTIONS, down to
    HEADLIGHT, toggle, back to the main menu (which saves); the saved value."""
    game.browser.evaluate("Module.settingsSavedCount = 0; Module.settingsSaved = function(){ Module.settingsSavedCount++; }")
    game.press("ArrowDown")
    check(game.reach("Enter", "OptionsMenu", tries=1), "OPTIONS opens the options menu (%s)" % game.state())
    game.press("ArrowDown")
    game.press("ArrowDown")
    game.press("Enter")
    check(game.reach("Escape", "MainMenu", tries=1), "Escape leaves the options menu (%s)" % game.state())
    check(game.browser.wait_for("Module.settingsSavedCount > 0", 20), "leaving the options saves the settings in IndexedDB")
    return headlight(game.settings_text())


def run(args):
    server = serve(args.site)
    origin = "http://127.0.0.1:%d" % server.server_address[1]
    profile = tempfile.mkdtemp(prefix="zarnith-browser-", dir=args.work)
    log = open(os.path.join(args.work, "chromium.log"), "w")
    browser = Browser(args.chromium, profile, log=log)
    try:
        browser.call("Target.setDiscoverTargets", {"discover": True}, session=False)
        browser.open_page(origin + "/index.html")
        browser.call("Network.enable")
        game = Game(browser, origin)

        first = game.start()
        check(first == "Attract", "the game starts on its title (%s)" % first)
        loading = browser.evaluate("[document.getElementById('loading').hidden,"
                                   " document.querySelector('#progress div').style.width]")
        check(loading == [True, "100%"], "the loading bar ran full and went away (%s)" % loading)
        sound = browser.evaluate(SOUND)
        check(sound is not None and sound["audio"] == "suspended",
              "the sound waits for the player's first key, as the browser requires (%s)" % sound)
        check(game.reach("Enter", "MainMenu"), "Enter reaches the main menu")
        sound = browser.evaluate(SOUND)
        check(sound["audio"] == "running", "the first key starts the sound (%s)" % sound)
        browser.pump(1.0)
        menu = png_pixels.decode(game.canvas_png())
        with open(os.path.join(args.work, "browser-menu.png"), "wb") as f:
            f.write(game.canvas_png())
        check(png_pixels.lit_share(menu) > 0.02, "the main menu is drawn (lit share %.3f)" % png_pixels.lit_share(menu))
        if args.desktop_menu:
            desktop = png_pixels.decode(open(args.desktop_menu, "rb").read())
            check(desktop[0] == menu[0] and desktop[1] == menu[1],
                  "the desktop's shot has the canvas's size (%dx%d, %dx%d)" % (desktop[0], desktop[1], menu[0], menu[1]))
            difference = png_pixels.grid_difference(menu, desktop)
            check(difference < MENU_TOLERANCE, "the main menu looks as on the desktop (difference %.2f)" % difference)

        saved = toggle_headlight(game)
        check(saved is not None, "the settings file holds the headlight (%s)" % saved)

        # Back up to NEW GAME, and a wave.
        game.press("ArrowUp")
        check(game.reach("Enter", "DifficultyMenu", tries=1), "NEW GAME opens the difficulty menu (%s)" % game.state())
        check(game.reach("Enter", "Briefing"), "a difficulty opens the briefing")
        check(game.reach("Enter", "Playing", timeout=60), "the briefing's Enter starts the wave")
        browser.pump(2.0)
        play_png = game.canvas_png()
        with open(os.path.join(args.work, "browser-play.png"), "wb") as f:
            f.write(play_png)
        play = png_pixels.decode(play_png)
        check(png_pixels.lit_share(play) > 0.04, "the wave is drawn (lit share %.3f)" % png_pixels.lit_share(play))
        check(game.state() == "Playing", "the wave goes on")
        sound = browser.evaluate(SOUND)
        check(sound["audio"] == "running" and sound["playing"] > 0, "the wave's sounds play (%s)" % sound)
        # The page losing the focus pauses the wave, as another window does on the desktop; Enter
        # resumes it.
        browser.evaluate("window.dispatchEvent(new FocusEvent('blur'))")
        check(browser.wait_for(STATE + " === 'Paused'", 10), "losing the focus pauses the wave (%s)" % game.state())
        browser.evaluate("window.dispatchEvent(new FocusEvent('focus'))")
        check(game.reach("Enter", "Playing"), "Enter resumes the wave")
        # A click in the wave captures the pointer (the browser's pointer lock, granted as the
        # button goes up); Escape leaves for the main menu and gives it back.
        game.click_canvas()
        check(browser.wait_for("document.pointerLockElement === document.getElementById('canvas')", 10),
              "a click in the wave locks the pointer to the canvas")
        check(game.reach("Escape", "MainMenu"), "Escape leaves the wave for the main menu")
        check(browser.wait_for("document.pointerLockElement === null", 10), "the main menu gives the pointer back")

        browser.call("Page.reload", {"ignoreCache": True})
        browser.pump(1.0)
        game.start()
        kept = headlight(game.settings_text())
        check(kept == saved, "the setting survives a reload (%s, saved %s)" % (kept, saved))
        check(game.reach("Enter", "MainMenu"), "the reloaded game reaches the main menu")
        again = toggle_headlight(game)
        check(again is not None and again != saved, "the reloaded game started from the kept setting (%s then %s)" % (saved, again))

        # Alt+Enter: the browser's full screen (granted at the key's release, a user event), the
        # picture still drawn, and back.
        game.browser.pump(0.6)
        game.alt_enter()
        check(browser.wait_for("document.fullscreenElement !== null", 10) and game.full_screen_element() == "stage",
              "Alt+Enter shows the game in the browser's full screen")
        browser.pump(1.0)
        whole = png_pixels.decode(browser.screenshot_png())
        check(png_pixels.lit_share(whole) > 0.02,
              "the full screen shows the game (lit share %.3f)" % png_pixels.lit_share(whole))
        game.browser.pump(0.6)
        game.alt_enter()
        check(browser.wait_for("document.fullscreenElement === null", 10), "Alt+Enter again goes back to the window")
        browser.pump(1.0)

        requests = [e["params"]["request"]["url"] for e in browser.events
                    if e.get("method") == "Network.requestWillBeSent"]
        foreign = [url for url in requests if not url.startswith(origin + "/") and not url.startswith("data:")]
        check(requests and not foreign, "the page asks only for its own files (%d requests, others: %s)" % (len(requests), foreign[:3]))
        if args.hall_settings and args.desktop_hall:
            check_kept_hall(game, args)
        errors = [line for line in open(os.path.join(args.work, "chromium.log")) if "GL_INVALID" in line]
        check(not errors, "WebGL reports no errors (%s)" % (errors[:1],))
    finally:
        browser.close()

    # A browser without WebGL 2: the page says so instead of starting.
    log = open(os.path.join(args.work, "chromium-no-webgl.log"), "w")
    browser = Browser(args.chromium, tempfile.mkdtemp(prefix="zarnith-nowebgl-", dir=args.work),
                      extra_flags=["--disable-webgl"], log=log)
    try:
        browser.open_page(origin + "/index.html")
        text = ""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and "WebGL 2" not in text:
            browser.pump(0.3)
            text = Game(browser, origin).message() or ""
        check("WebGL 2" in text, "without WebGL the page says the game needs WebGL 2")
    finally:
        browser.close()
        server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--work", required=True)
    parser.add_argument("--desktop-menu")
    parser.add_argument("--hall-settings")
    parser.add_argument("--desktop-hall")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    try:
        run(args)
    except Exception as error:  # noqa: BLE001 -- every failure is reported the same way
        if not isinstance(error, Failure):
            traceback.print_exc()
        print("FAILED: %s" % error)
        return 1
    print("browser tests passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
