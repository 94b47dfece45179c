"""The web reader against the native library, in one run: the same 1920x1080
frames (a 6-symbol 20-M sheet whole in view, made by web_sheet_frames) read
by the reader's library natively (web_frame_bench) and by its wasm build in
the reader page's worker in headless Chromium, each frame on its own and in
order through one join; how long the page takes to give the sheet back from
the fake camera's hand-held pass at 10 frames a second; and the compressed
size of each of the reader page's files.

    /usr/bin/python3 bench/web_reader_bench.py BUILD_DIR [SITE] [--smoke]

BUILD_DIR is a native build with web_sheet_frames and web_frame_bench; SITE
is build/web unless given. --smoke reads two frames and checks, nothing timed.
Targets: the wasm read of a frame at most 2 x the native one and at most
150 ms; the sheet back within 5 s of frames; the page's files at most 1.5 MB
compressed.
"""
import base64
import gzip
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import web_harness  # noqa: E402

PAGE_FILES = ["read.html", "read.css", "read-page.js", "read-texts.js", "read-worker.js", "site.js",
              "service-worker.js", "manifest.webmanifest", "icon.svg", "reader-single.js", "reader-single.wasm"]
WIDTH, HEIGHT = 1920, 1080


def y4m_planes(path, limit):
    """The luminance planes of the first limit frames."""
    planes = []
    with open(path, "rb") as f:
        f.readline()
        while len(planes) < limit:
            if not f.readline().startswith(b"FRAME"):
                break
            planes.append(f.read(WIDTH * HEIGHT))
            f.read(WIDTH * HEIGHT // 2)
    return planes


# Runs in the page: a worker of its own reads the frames given (luminance,
# made RGBA as a canvas gives them), each after a restart when fresh.
WASM_READ = """
const [planes, fresh, done] = arguments;
const worker = new Worker('read-worker.js');
const times = [];
let symbols = 0, whole = false;
const next = (message) => new Promise((resolve) => { worker.onmessage = (e) => { if (e.data.kind === message) resolve(e.data); }; });
(async () => {
  await next('ready');
  for (const plane of planes) {
    const luma = Uint8Array.from(atob(plane), (c) => c.charCodeAt(0));
    const rgba = new Uint8ClampedArray(luma.length * 4);
    for (let i = 0; i < luma.length; ++i) { rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = luma[i]; rgba[4 * i + 3] = 255; }
    if (fresh) { worker.postMessage({ kind: 'restart' }); await next('restarted'); }
    worker.postMessage({ kind: 'frame', width: %d, height: %d, pixels: rgba.buffer }, [rgba.buffer]);
    const answer = (await next('answer')).answer;
    times.push(answer.milliseconds);
    symbols += answer.seen.length;
    whole = answer.sequences.length > 0 && answer.sequences[0].whole;
  }
  worker.terminate();
  done({ times, symbols, whole });
})();
""" % (WIDTH, HEIGHT)


def camera_flags(video):
    return ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
            f"--use-file-for-fake-video-capture={video}"]


def main():
    args = [a for a in sys.argv[1:] if a != "--smoke"]
    smoke = "--smoke" in sys.argv[1:]
    build = args[0]
    site = args[1] if len(args) > 1 else os.path.join(HERE, "..", "build", "web")
    frames_program = os.path.join(build, "bin", "web_sheet_frames")
    native_program = os.path.join(build, "bin", "web_frame_bench")
    failures = []
    with tempfile.TemporaryDirectory(prefix="brelvo-web-bench-") as scratch:
        steady, passing = os.path.join(scratch, "steady"), os.path.join(scratch, "pass")
        for what, folder in (("steady", steady), ("pass", passing)):
            os.makedirs(folder)
            subprocess.run([frames_program, what, folder], check=True)
        video = os.path.join(steady, "frames.y4m")
        native = json.loads(subprocess.run([native_program, video], check=True, capture_output=True, text=True).stdout)
        planes = [base64.b64encode(p).decode() for p in y4m_planes(video, 2 if smoke else 10)]

        wasm = {}
        with web_harness.WebSession(site, flags=["--deny-permission-prompts"]) as web:
            web.open("read.html")
            web.wait_for("document.readyState === 'complete'")
            for mode in ("fresh", "joined"):
                result = web.driver.execute_async_script(WASM_READ, planes, mode == "fresh")
                wasm[mode] = statistics.median(result["times"])
                if not result["whole"] or result["symbols"] == 0:
                    failures.append(f"the wasm build read the {mode} frames short of the sheet")
        with web_harness.WebSession(site, flags=camera_flags(os.path.join(passing, "frames.y4m"))) as web:
            web.open("read.html")
            web.wait_for("window.brelvoReader.wholeAt !== null", timeout=300, message="the page gave no picture")
            restored = web.driver.execute_script(
                "const p = window.brelvoReader; return [(p.wholeAt - p.firstFrameAt) / 1000, p.frames]")

    sizes = {}
    for name in PAGE_FILES:
        with open(os.path.join(site, name), "rb") as f:
            sizes[name] = len(gzip.compress(f.read(), 9))
    total = sum(sizes.values())
    if total > 1.5e6:
        failures.append(f"the page's files are {total} bytes compressed, over 1.5 MB")
    if smoke:
        print("web_reader_bench: smoke run, nothing timed")
    else:
        print(f"1920x1080 frame, fresh:  native {native['fresh_ms']:.1f} ms, wasm {wasm['fresh']:.1f} ms, "
              f"ratio {wasm['fresh'] / native['fresh_ms']:.2f} (targets: at most 2.00 and 150 ms)")
        print(f"1920x1080 frame, joined: native {native['joined_ms']:.1f} ms, wasm {wasm['joined']:.1f} ms, "
              f"ratio {wasm['joined'] / native['joined_ms']:.2f}")
        print(f"6-symbol 20-M sheet from the hand-held pass at 10 fps: back after {restored[0]:.2f} s "
              f"of frames, {restored[1]} frames read (target: 5 s)")
        if wasm["fresh"] > 2 * native["fresh_ms"] or wasm["fresh"] > 150:
            failures.append("the wasm read of a frame misses its target")
        if restored[0] > 5:
            failures.append("the sheet took longer than 5 s of frames")
    for name, size in sizes.items():
        print(f"  {name:22} {size:8d} bytes compressed")
    print(f"  {'the page in all':22} {total:8d} bytes compressed (target: 1.5 MB)")
    for failure in failures:
        print("web_reader_bench: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
