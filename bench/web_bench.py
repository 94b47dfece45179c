"""The sheet maker in the page against the Linux brelvo, in one run, on the
same pictures (headless Chromium, as the web tests drive it):

  whole run: picture in, sheet out (the dialog's OK pressed as it opens), in
    the page with threads and with one thread, against brelvo --accept; a
    run of either takes a few milliseconds, so each is repeated and the
    medians are compared;
  quality step: one step of the quality bar in the dialog (recompress and
    preview, until the dialog shows the new file size) on a 3000 x 2000
    picture, against the same steps of the headless brelvo (--ui with 40
    steps, less a run with none, over 40).

Prints each figure and the ratios page / native.

    python3 web_bench.py SITE BRELVO [--smoke]

--smoke runs every case once on small pictures, checks them, and times nothing
that it reports.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import png_pixels  # noqa: E402
import web_harness  # noqa: E402

FIRST_QUALITY = 41
STEPS = 40


def blocks_picture(path, width, height):
    """Flat blocks of colour: a picture whose JPEG fits in 16 symbols at the default options."""
    png_pixels.write_rgb(path, width, height, lambda x, y: ((x // 100) * 40 % 256, (y // 100) * 50 % 256, 128))


def noisy_picture(path, width, height):
    rng = random.Random(3)
    noise = bytes(rng.randrange(24) for _ in range(4096))
    png_pixels.write_rgb(path, width, height, lambda x, y: (
        (x * 255 // width + noise[(x * 7 + y) & 4095]) & 255, (y * 255 // height + noise[(x + y * 13) & 4095]) & 255,
        ((x + y) // 16 + noise[(x * y) & 4095]) & 255))


def native_seconds(brelvo, picture, folder, ui):
    shutil.copy(os.path.join(os.path.dirname(brelvo), "libbrelvo.so"), folder)
    command = [brelvo, "--filter", os.path.join(folder, "libbrelvo.so"), "-o", os.path.join(folder, "sheet.png"),
               "--ui", ui, picture]
    started = time.perf_counter()
    result = subprocess.run(command, capture_output=True, text=True, env={**os.environ, "DISPLAY": ""})
    seconds = time.perf_counter() - started
    for name in ("brelvo.dat", "sheet.png"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    return seconds, result


def page_whole_run(site, picture, isolated, repeats):
    """Seconds from choosing the picture to the sheet shown, OK pressed as the dialog opens."""
    times = []
    with web_harness.WebSession(site, isolated) as web:
        maker = web_harness.Maker(web).open()
        # OK is pressed as soon as the dialog is there, by the page itself.
        web.driver.execute_script(
            "new MutationObserver(() => { const ok = document.querySelector('.dialog-frame button.default');"
            " if (ok && !ok.dataset.pressed) { ok.dataset.pressed = 1; ok.click(); } })"
            ".observe(document.getElementById('dialog-area'), {childList: true, subtree: true})")
        for _ in range(repeats):
            maker.choose(picture)
            outcome = maker.wait_outcome()
            times.append(float(web.driver.execute_script("return document.body.dataset.runMilliseconds")) / 1000)
            if outcome != "sheet":
                raise RuntimeError("the page made no sheet: " + maker.status())
    return statistics.median(times)


# One step of the quality bar as its keyboard makes it, until the file size shown changes.
STEP_SCRIPT = """
const [quality, done] = arguments;
const bar = document.querySelector('.dialog-frame input[type=range][aria-label="Quality"]');
const size = document.querySelector('.dialog-frame input[type=text][aria-label="File Size"]');
const before = size.value;
const started = performance.now();
bar.value = quality;
bar.dispatchEvent(new Event('input', {bubbles: true}));
bar.dispatchEvent(new Event('change', {bubbles: true}));
(function wait() {
  if (size.value !== before) done(performance.now() - started); else setTimeout(wait, 1);
})();
"""


def page_steps(site, picture, steps):
    with web_harness.WebSession(site) as web:
        maker = web_harness.Maker(web).open()
        maker.choose(picture)
        maker.wait_dialog()
        total = 0.0
        for quality in range(FIRST_QUALITY, FIRST_QUALITY + steps):
            total += web.driver.execute_async_script(STEP_SCRIPT, quality)
        web.driver.execute_script("document.querySelector('.dialog-frame').dispatchEvent("
                                  "new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")
        maker.wait_outcome()
    return total / 1000.0 / steps


def main():
    site, brelvo = sys.argv[1:3]
    smoke = "--smoke" in sys.argv[3:]
    work = tempfile.mkdtemp(prefix="brelvo-web-bench-")
    try:
        whole = os.path.join(work, "whole.png")
        steps_picture = os.path.join(work, "steps.png")
        blocks_picture(whole, 320, 240)
        noisy_picture(steps_picture, *((300, 200) if smoke else (3000, 2000)))
        steps = 2 if smoke else STEPS
        repeats = 1 if smoke else 15

        native_runs = [native_seconds(brelvo, whole, work, "ok") for _ in range(repeats)]
        if any(result.returncode != 0 for _, result in native_runs):
            raise RuntimeError("brelvo made no sheet: " + native_runs[0][1].stderr)
        native = statistics.median(seconds for seconds, _ in native_runs)
        threads = page_whole_run(site, whole, True, repeats)
        single = page_whole_run(site, whole, False, repeats)

        ui = " ".join(f"quality={q}" for q in range(FIRST_QUALITY, FIRST_QUALITY + steps))
        with_steps, result = native_seconds(brelvo, steps_picture, work, ui + " cancel")
        if result.returncode == 0 or "cancelled" not in result.stderr:
            raise RuntimeError("the headless steps did not end in Cancel: " + result.stderr)
        without, _ = native_seconds(brelvo, steps_picture, work, "cancel")
        native_step = max(with_steps - without, 0.0) / steps
        page_step = page_steps(site, steps_picture, steps)
        if smoke:
            print("web_bench smoke: every case ran")
            return
        print(f"whole run, 320 x 240, medians of {repeats}: native {native * 1000:.0f} ms, "
              f"page with threads {threads * 1000:.0f} ms ({threads / native:.2f} x), "
              f"one thread {single * 1000:.0f} ms ({single / native:.2f} x)")
        print(f"quality step, 3000 x 2000: native headless {native_step * 1000:.1f} ms, "
              f"page {page_step * 1000:.1f} ms ({page_step / native_step:.2f} x)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
