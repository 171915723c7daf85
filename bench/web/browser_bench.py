#!/usr/bin/env python3
"""The web build's goals, measured in the same headless Chromium as the browser test (never
asserted): the download (gzip of the script, the wasm and the data package), the time from
navigation to the first frame and to the main menu taking presses (median of fresh loads, a new
browser profile each, so nothing is cached), and the sample level's simulated frame in wasm
(index.html?time-frames=N). The native build's figure for the same frame is
tovel_bench --benchmark_filter=BM_SessionLevelFrame.

    bench/web/browser_bench.py [SITE_FOLDER] [--loads N]     (default build/web/site, 3 loads)
"""

import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser_test as bt  # noqa: E402


def with_browser(site, body):
    server = bt.web_serve.make_server(site, "127.0.0.1", 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_port}/index.html"
    port = bt.free_port()
    user_data = tempfile.mkdtemp(prefix="tovel-chromium-bench-")
    chromedriver = subprocess.Popen([shutil.which("chromedriver") or "/usr/bin/chromedriver",
                                     f"--port={port}"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    driver = bt.WebDriver(port)
    try:
        for _ in range(100):
            try:
                urllib.request.urlopen(driver.base + "/status", timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        driver.start(user_data)
        return body(driver, base)
    finally:
        driver.quit()
        chromedriver.terminate()
        chromedriver.wait(10)
        server.shutdown()
        shutil.rmtree(user_data, ignore_errors=True)


def load_times(driver, url):
    game = bt.Game(driver)
    began = time.monotonic()
    driver.go(url)
    game.wait_state("the first frame", lambda s: s["frames"] >= 1, 30)
    first = time.monotonic() - began
    game.wait_state("the main menu", lambda s: s.get("scene") == "MainMenu", 30)
    game.wait_until("active MainMenu/StartFader/Blocker false", 15)
    return first, time.monotonic() - began


def frame_micros(driver, url, frames):
    game = bt.Game(driver)
    driver.go(url + f"?time-frames={frames}")
    state = game.wait_state("the timing", lambda s: s.get("ended"), 120)
    return state["frameMicros"]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    loads = int(sys.argv[sys.argv.index("--loads") + 1]) if "--loads" in sys.argv else 3
    if "--loads" in sys.argv:
        args.remove(str(loads))
    site = os.path.abspath(args[0] if args else os.path.join(ROOT, "build", "web", "site"))
    total = 0
    for name in ("tovel.js", "tovel.wasm", "tovel.data"):
        with open(os.path.join(site, name), "rb") as f:
            raw = f.read()
        packed = len(gzip.compress(raw, 9))
        total += packed
        print(f"download: {name:10} {len(raw):9d} bytes, {packed:9d} gzip")
    print(f"download: together {total} bytes gzip ({total / 1e6:.2f} MB; goal at most 3 MB)")

    firsts, menus = [], []
    for _ in range(loads):
        first, menu = with_browser(site, load_times)
        firsts.append(first)
        menus.append(menu)
    print(f"first frame: median {statistics.median(firsts):.2f}s of {loads} fresh loads "
          f"({', '.join(f'{t:.2f}' for t in firsts)}; goal at most 2 s)")
    print(f"menu interactive: median {statistics.median(menus):.2f}s "
          f"({', '.join(f'{t:.2f}' for t in menus)}; goal at most 3 s)")
    micros = with_browser(site, lambda d, u: frame_micros(d, u, 1200))
    print(f"simulated frame (Level0101, headless, 1200 frames): {micros:.1f} us in wasm")
    return 0


if __name__ == "__main__":
    sys.exit(main())
