"""The sheet maker in the page against the Linux brelvo, in one run, on the
same pictures (headless Chromium, as the web tests drive it):

  whole run, the dialog's OK pressed as it opens: in the page with threads
    and with one thread, from the picture file chosen (the file chooser's
    change) to the sheet shown (its picture given to the page), and to the
    run's end (the Save link's PNG made, the options back in storage);
    against brelvo --accept from its start to its exit (the picture file
    read, the sheet's PNG written). Each is repeated and the medians are
    compared. Two pictures: 320 x 240 flat blocks, whose sheet fits 16
    symbols at the default options, and a 1600 x 1200 photo-like one, which
    at those options needs far more, so that both sides do all the run's work
    and end with the same refusal (no picture of that size fits);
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


def page_whole_run(site, picture, isolated, repeats, outcome):
    """Medians of the seconds from choosing the picture to the sheet shown (or
    the words why not), and to the run's end; OK pressed as the dialog opens."""
    shown, ended = [], []
    with web_harness.WebSession(site, isolated) as web:
        maker = web_harness.Maker(web).open()
        # OK is pressed as soon as the dialog is there, by the page itself.
        web.driver.execute_script(
            "new MutationObserver((changes) => { for (const change of changes) for (const added of change.addedNodes)"
            " if (added.classList && added.classList.contains('dialog-frame'))"
            " added.querySelector('button.default').click(); })"
            ".observe(document.getElementById('dialog-area'), {childList: true})")
        for _ in range(repeats):
            maker.choose(picture)
            if maker.wait_outcome() != outcome:
                raise RuntimeError(f"the page's run did not end with {outcome}: " + maker.status())
            times = web.driver.execute_script(
                "return [document.body.dataset.runMilliseconds, document.body.dataset.endMilliseconds]")
            shown.append(float(times[0]) / 1000)
            ended.append(float(times[1]) / 1000)
    return statistics.median(shown), statistics.median(ended)


def whole_runs(site, brelvo, picture, work, repeats, made):
    """The native median and the page's (shown, ended) medians with threads and with one."""
    native_runs = [native_seconds(brelvo, picture, work, "ok") for _ in range(repeats)]
    status = 0 if made else 1
    if any(result.returncode != status for _, result in native_runs):
        raise RuntimeError(f"brelvo did not exit with {status}: " + native_runs[0][1].stderr)
    native = statistics.median(seconds for seconds, _ in native_runs)
    outcome = "sheet" if made else "none"
    return native, page_whole_run(site, picture, True, repeats, outcome), page_whole_run(
        site, picture, False, repeats, outcome)


def report_whole(name, repeats, native, threads, single):
    ms = lambda seconds: f"{seconds * 1000:.0f} ms"  # noqa: E731
    print(f"whole run, {name}, medians of {repeats}: native {ms(native)}; page to the sheet shown "
          f"with threads {ms(threads[0])} ({threads[0] / native:.2f} x), one thread {ms(single[0])} "
          f"({single[0] / native:.2f} x); to the run's end {ms(threads[1])} ({threads[1] / native:.2f} x) "
          f"and {ms(single[1])} ({single[1] / native:.2f} x)")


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
        blocks = os.path.join(work, "blocks.png")
        photo = os.path.join(work, "photo.png")
        steps_picture = os.path.join(work, "steps.png")
        blocks_picture(blocks, 320, 240)
        noisy_picture(photo, *((400, 300) if smoke else (1600, 1200)))
        noisy_picture(steps_picture, *((300, 200) if smoke else (3000, 2000)))
        steps = 2 if smoke else STEPS
        repeats = 1 if smoke else 15

        wholes = [("320 x 240 blocks, a sheet", whole_runs(site, brelvo, blocks, work, repeats, True)),
                  ("1600 x 1200 photo-like, too many symbols", whole_runs(site, brelvo, photo, work, repeats, False))]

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
        for name, figures in wholes:
            report_whole(name, repeats, *figures)
        print(f"quality step, 3000 x 2000: native headless {native_step * 1000:.1f} ms, "
              f"page {page_step * 1000:.1f} ms ({page_step / native_step:.2f} x)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
