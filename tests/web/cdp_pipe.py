"""A small client of Chromium's DevTools protocol over --remote-debugging-pipe: the
browser reads commands on its descriptor 3 and answers on 4, one JSON message per NUL."""

import json
import os
import select
import subprocess
import time


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, chromium, profile, extra_flags=(), log=None):
        to_browser_read, to_browser_write = os.pipe()
        from_browser_read, from_browser_write = os.pipe()
        os.set_inheritable(to_browser_read, True)
        os.set_inheritable(from_browser_write, True)

        def remap():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        flags = [
            chromium, "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            # The browser's own rule for sound: it starts at the player's first key or click.
            "--autoplay-policy=document-user-activation-required",
            # Containers run the tests as root, and give /dev/shm little room.
            "--no-sandbox", "--disable-dev-shm-usage",
            "--user-data-dir=" + profile, "--window-size=1024,800",
        ] + list(extra_flags) + ["about:blank"]
        # The descriptors are put in place after the child's others are closed, so close_fds
        # must leave 3 and 4 alone: the child keeps only what it inherits on purpose.
        self.process = subprocess.Popen(flags, preexec_fn=remap, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=log if log is not None else subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.out = to_browser_write
        self.inp = from_browser_read
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.out)
        os.close(self.inp)

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.inp], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.inp, 1 << 20)
            if not chunk:
                raise BrowserError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.out, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer is None:
                raise BrowserError("no answer to " + method)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise BrowserError(method + ": " + answer["error"].get("message", ""))
                return answer.get("result", {})
            self.events.append(answer)

    def pump(self, seconds):
        """Collects events for a while."""
        deadline = time.monotonic() + seconds
        while True:
            message = self._read_message(deadline)
            if message is None:
                return
            self.events.append(message)

    def open_page(self, url):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Page.navigate", {"url": url})

    def evaluate(self, expression, timeout=60):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise BrowserError("script failed: " + json.dumps(result["exceptionDetails"])[:400])
        return result.get("result", {}).get("value")

    def wait_for(self, expression, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return True
            self.pump(0.2)
        return False

    def console_lines(self):
        lines = []
        for event in self.events:
            if event.get("method") == "Runtime.consoleAPICalled":
                args = event["params"].get("args", [])
                lines.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        return lines

    # Keys as the browser's keyboard sends them: the physical code, the key and the old key code.
    def key(self, code, key, key_code, down_seconds=0.12, modifiers=0):
        base = {"code": code, "key": key, "windowsVirtualKeyCode": key_code, "modifiers": modifiers}
        self.call("Input.dispatchKeyEvent", dict(base, type="rawKeyDown"))
        self.pump(down_seconds)
        self.call("Input.dispatchKeyEvent", dict(base, type="keyUp"))

    def screenshot_png(self):
        import base64
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"})["data"])
