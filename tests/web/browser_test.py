#!/usr/bin/env python3
"""The web build in a real headless Chromium, driven through chromedriver's WebDriver HTTP
interface with the standard library only. It serves the built site on localhost, opens it as a
phone (a portrait touch screen at a device pixel ratio of 2), and plays the first level through
the page's real input path: emulated touch (WebDriver pointer actions of type "touch") reaches
the page's touch events and the game's input. The game's probe (Module.tovelProbe) only aims the
gestures and answers the checks, in the input-script language.

It checks that the main menu comes up, that the first level plays to its end, that a reload
keeps the save, that WebGL 2 draws a picture that is not flat, and that the console shows no
errors. Times are printed (first frame, menu interactive) but never asserted: the benchmarks
hold the goals.

    tests/web/browser_test.py [SITE_FOLDER]      (default: build/web/site)
"""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import importlib.util  # noqa: E402

_spec = importlib.util.spec_from_file_location("web_serve", os.path.join(ROOT, "scripts", "web-serve.py"))
web_serve = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(web_serve)

# Software WebGL 2 in headless Chromium: ANGLE on SwiftShader (Vulkan). Debian's Chromium 156
# falls back to it even with only --headless=new --no-sandbox, but that automatic fallback is
# deprecated and may go; asking for it explicitly keeps the test independent of it.
# --no-sandbox because CI runs as root.
CHROMIUM_FLAGS = [
    "--headless=new",
    "--no-sandbox",
    "--use-gl=angle",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--ignore-gpu-blocklist",
    "--autoplay-policy=user-gesture-required",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--no-first-run",
    "--window-size=412,846",
]
# A phone held upright: 412 x 846 CSS pixels (about 9:18.5), two device pixels each.
PHONE = {"width": 412, "height": 846, "pixelRatio": 2.0, "touch": True}


class Failure(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise Failure(f"webdriver {method} {path}: {e.code} {e.read()[:600]!r}") from None

    def start(self, user_data):
        capabilities = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {
                "binary": shutil.which("chromium") or "/usr/bin/chromium",
                "args": CHROMIUM_FLAGS + [f"--user-data-dir={user_data}"],
                "mobileEmulation": {"deviceMetrics": PHONE},
            },
            "goog:loggingPrefs": {"browser": "ALL"},
        }}}
        self.session = self.call("POST", "/session", capabilities, timeout=120)["sessionId"]

    def s(self, path):
        return f"/session/{self.session}{path}"

    def go(self, url):
        self.call("POST", self.s("/url"), {"url": url})

    def script(self, source, *args):
        return self.call("POST", self.s("/execute/sync"), {"script": source, "args": list(args)})

    def actions(self, sources):
        self.call("POST", self.s("/actions"), {"actions": sources})

    def console(self):
        return self.call("POST", self.s("/se/log"), {"type": "browser"}) or []

    def screenshot(self):
        return base64.b64decode(self.call("GET", self.s("/screenshot")))

    def quit(self):
        if self.session:
            try:
                self.call("DELETE", self.s(""), timeout=30)
            except Exception:  # the browser may be gone already
                pass


def png_spread(png):
    """The number of distinct colours in a PNG of 8-bit RGB or RGBA (what Chromium writes)."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("the screenshot is not a PNG")
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        chunk = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            if depth != 8 or colour not in (2, 6):
                raise Failure(f"the screenshot's PNG format is not handled (depth {depth}, type {colour})")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        row_at = y * (stride + 1)
        kind = raw[row_at]
        row = bytearray(raw[row_at + 1:row_at + 1 + stride])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        if y % 4 == 0:
            for x in range(0, width, 4):
                colours.add(bytes(row[x * channels:x * channels + 3]))
        previous = row
    return len(colours)


class Game:
    """The page's game, through its probe."""

    def __init__(self, driver):
        self.driver = driver

    def state(self):
        return self.driver.script("return window.Module && Module.tovelState ? Module.tovelState() : null;")

    def probe(self, line):
        return self.driver.script("return Module.tovelProbe(arguments[0]);", line)

    def wait_state(self, what, test, limit):
        deadline = time.monotonic() + limit
        state = None
        while time.monotonic() < deadline:
            state = self.state()
            if state and state.get("failure"):
                raise Failure(f"the game did not start: {state['failure']}")
            if state and test(state):
                return state
            time.sleep(0.05)
        raise Failure(f"{what}: not within {limit}s (last state {state})")

    def frame_rate(self, seconds=0.5):
        before = self.state()["frames"]
        time.sleep(seconds)
        return (self.state()["frames"] - before) / seconds

    def expect(self, check):
        answer = self.probe("expect " + check)
        if not answer.get("ok"):
            raise Failure(f"expect {check}: {answer.get('found') or answer.get('error')}")

    def wait_until(self, check, limit):
        deadline = time.monotonic() + limit
        answer = None
        while time.monotonic() < deadline:
            answer = self.probe("expect " + check)
            if answer.get("ok"):
                return
            if answer.get("error"):
                break
            time.sleep(0.05)
        raise Failure(f"wait-until {check} within {limit}s: {answer.get('found') or answer.get('error')}")

    def gesture(self, line, hold_ms=250):
        """Plays the probe's plan for `line` as one finger's WebDriver touch actions."""
        answer = self.probe(line)
        if not answer.get("ok"):
            raise Failure(f"{line}: {answer.get('found') or answer.get('error')}")
        steps = []
        last = None
        at = None
        for event in answer["events"]:
            x, y = round(event["x"]), round(event["y"])
            if event["type"] == "down":
                # The second tap of a double tap follows at once, where the first one was.
                if at != (x, y):
                    steps.append({"type": "pointerMove", "duration": 0, "x": x, "y": y,
                                  "origin": "viewport"})
                steps.append({"type": "pointerDown", "button": 0})
            elif event["type"] == "move":
                steps.append({"type": "pointerMove", "duration": 40, "x": x, "y": y, "origin": "viewport"})
            else:
                steps.append({"type": "pointerUp", "button": 0})
            at = (x, y)
            last = event["type"]
        if last in ("down", "move"):  # a drag rests on its target, then lifts
            steps.append({"type": "pause", "duration": hold_ms})
            steps.append({"type": "pointerUp", "button": 0})
        self.driver.actions([{"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
                              "actions": steps}])


def console_errors(driver):
    return [entry["message"] for entry in driver.console() if entry.get("level") == "SEVERE"]


def play_first_level(game):
    """The first level from a fresh save: the menu's Play, the cinematic left with the browser's
    back gesture, the tutorial, the eight moves of its solution, the end panel."""
    game.wait_until("active MainMenu/StartFader/Blocker false", 5)
    game.expect("pref CinematicPlay 0")
    game.gesture("press MainMenu/Title/Play")
    game.wait_until("active Cinematic true", 6)
    # The cinematic's hint (and the back key's skip) is up after its first panels.
    time.sleep(2.5)
    # The browser's back gesture is the game's back key.
    game.driver.script("history.back();")
    game.wait_until("active GameController true", 8)
    game.wait_until("active HUD/StartFader/Blocker false", 4)
    for _ in range(5):  # the first level's five tutorial lines
        game.gesture("press HUD/Tutorial/Next")
        time.sleep(0.5)
    game.wait_until("state HUD Tutorial.Hidden", 2)
    solution = [("drag", "Long +x"), ("drag", "TwinB +z"), ("drag", "TwinB +z"), ("drag", "Long +x"),
                ("drag", "TwinA -z"), ("drag", "TwinA +x"), ("double-tap", "Long"), ("drag", "Long +z")]
    for number, (kind, what) in enumerate(solution, 1):
        if number == len(solution):
            game.expect("game-state play")
        # A double tap's two releases reach the game at least two frames apart and must fall
        # within 0.4 s of game time: on a machine too busy for 6 frames a second they do not,
        # and the turn is tried again (a turn that never works still fails).
        for attempt in range(3 if kind == "double-tap" else 1):
            game.gesture(f"{kind} {what}")
            time.sleep(0.8)
            if game.probe(f"expect moves {number}").get("ok"):
                break
            print(f"browser test: {kind} {what} did not register (attempt {attempt + 1}), "
                  f"{game.frame_rate():.0f} frames a second")
        game.wait_until(f"moves {number}", 2)
    game.wait_until("game-state end", 3)
    time.sleep(1)
    game.expect("pref Level0101 1")
    # Share: the screen's picture is saved and offered as a PNG download.
    game.gesture("press HUD/EndPanel/Window/Share")
    game.wait_until("active ShareSaved/Card true", 3)
    downloads = game.driver.script("return Module.tovelDownloads || 0;")
    if downloads != 1:
        raise Failure(f"the shared picture was offered {downloads} times, not once")
    game.gesture("press ShareSaved/Card/Close")


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "web", "site"))
    if not os.path.isfile(os.path.join(site, "tovel.wasm")):
        print(f"browser test: nothing built in {site} (scripts/web builds it)")
        return 1
    server = web_serve.make_server(site, "127.0.0.1", 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/index.html"
    driver_port = free_port()
    user_data = tempfile.mkdtemp(prefix="tovel-chromium-")
    chromedriver = subprocess.Popen([shutil.which("chromedriver") or "/usr/bin/chromedriver",
                                     f"--port={driver_port}"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    driver = WebDriver(driver_port)
    shots = os.path.join(os.path.dirname(site), "browser-test")
    os.makedirs(shots, exist_ok=True)
    try:
        for _ in range(100):
            try:
                urllib.request.urlopen(driver.base + "/status", timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        driver.start(user_data)
        game = Game(driver)

        began = time.monotonic()
        driver.go(url)
        game.wait_state("the first frame", lambda s: s["frames"] >= 1, 20)
        first_frame = time.monotonic() - began
        game.wait_state("the main menu", lambda s: s.get("scene") == "MainMenu", 20)
        game.wait_until("active MainMenu/StartFader/Blocker false", 10)
        interactive = time.monotonic() - began
        print(f"browser test: first frame after {first_frame:.2f}s, menu interactive after "
              f"{interactive:.2f}s, {game.frame_rate():.0f} frames a second at the menu")
        webgl = driver.script("const c = document.createElement('canvas');"
                              "return !!c.getContext('webgl2');")
        if not webgl:
            raise Failure("this Chromium gives no WebGL 2 with these flags")

        shot = driver.screenshot()
        with open(os.path.join(shots, "menu.png"), "wb") as f:
            f.write(shot)
        colours = png_spread(shot)
        if colours < 16:
            raise Failure(f"the main menu's screenshot is flat ({colours} colours)")

        play_first_level(game)
        shot = driver.screenshot()
        with open(os.path.join(shots, "level-end.png"), "wb") as f:
            f.write(shot)
        # The end of the level saved the progress; it is durable once its sync completed.
        syncs = game.state()["syncs"]
        game.wait_state("the save's sync", lambda s: s["syncs"] >= 1, 5)

        driver.go(url)
        game.wait_state("the main menu after the reload", lambda s: s.get("scene") == "MainMenu", 20)
        game.expect("pref Level0101 1")
        game.expect("pref CinematicPlay absent")

        errors = console_errors(driver)
        if errors:
            raise Failure("console errors:\n  " + "\n  ".join(errors))
        state = game.state()
        if state.get("contentError"):
            raise Failure(f"content error: {state['contentError']}")
        print(f"browser test: ok (menu {colours} colours, {syncs} syncs before the reload)")
        return 0
    except Failure as e:
        print(f"browser test: FAILED: {e}")
        try:
            with open(os.path.join(shots, "failure.png"), "wb") as f:
                f.write(driver.screenshot())
            for entry in driver.console()[-40:]:
                print(f"  console {entry.get('level')}: {entry.get('message')}")
        except Exception:
            pass
        return 1
    finally:
        driver.quit()
        chromedriver.terminate()
        try:
            chromedriver.wait(10)
        except subprocess.TimeoutExpired:
            chromedriver.kill()
        server.shutdown()
        shutil.rmtree(user_data, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
