"""The reader page (read.html) in headless Chromium, fed by a fake camera
from a Y4M video made here by web_sheet_frames (a hand-held pass over a
sheet, each symbol whole in some frames and none having all; a sheet with a
symbol blotted out; two sheets side by side) or by photos chosen instead:
the Save link's bytes are the sheet's JPEG, a damaged symbol stays missing
and nothing is saved, two sheets come back apart, the page reads offline
after a first visit, and nothing it fetched came from anywhere but the site."""
import base64
import os
import re
import subprocess
import sys
import tempfile
import unittest

import web_harness

SITE = None
FRAMES_PROGRAM = os.environ.get("BRELVO_SHEET_FRAMES", "")
SAVE_NAME = re.compile(r"^brelvo-\d{8}-\d{6}(-\d+)?\.jpg$")

# Past this many frames read, a symbol that was never read is not in the video:
# the pass is 30 frames long and loops.
FRAMES_ENOUGH = 90


def camera_flags(video):
    return ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
            f"--use-file-for-fake-video-capture={video}"]


class ReaderPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(FRAMES_PROGRAM, os.X_OK):
            raise RuntimeError("BRELVO_SHEET_FRAMES does not name the web_sheet_frames program")
        cls.scratch = tempfile.TemporaryDirectory(prefix="brelvo-reader-page-")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def make(self, what):
        """The folder of what web_sheet_frames makes, made once for the tests that share it."""
        folder = os.path.join(self.scratch.name, what)
        if not os.path.isdir(folder):
            part = folder + ".part"
            os.makedirs(part)
            subprocess.run([FRAMES_PROGRAM, what, part], check=True)
            os.rename(part, folder)
        return folder

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def saved(self, web, count=1, timeout=120):
        """The Save links once count are there: each one's name and bytes."""
        web.wait_for(f"document.querySelectorAll('#results a.save').length >= {count}", timeout=timeout,
                     message="the page gave no picture to save")
        links = web.driver.execute_async_script(
            "const done = arguments[0];"
            "Promise.all([...document.querySelectorAll('#results a.save')].map((a) =>"
            "  fetch(a.href).then((r) => r.arrayBuffer()).then((b) => {"
            "    let s = ''; const v = new Uint8Array(b);"
            "    for (let i = 0; i < v.length; ++i) s += String.fromCharCode(v[i]);"
            "    return [a.download, btoa(s)]; }))).then(done)")
        return [(name, base64.b64decode(data)) for name, data in links]

    def strip(self, web):
        return web.driver.execute_script(
            "return [...document.querySelectorAll('#strip-sheets .sheet')].map((s) => ["
            "s.querySelector('.summary').textContent,"
            "[...s.querySelectorAll('li')].map((li) => li.className)])")

    def test_a_hand_held_pass_gives_back_the_sheets_jpeg(self):
        folder = self.make("pass")
        with web_harness.WebSession(SITE, flags=camera_flags(os.path.join(folder, "frames.y4m"))) as web:
            web.open("read.html")
            [(name, data)] = self.saved(web)
            self.assertEqual(data, self.read(os.path.join(folder, "sheet.jpg")))
            self.assertRegex(name, SAVE_NAME)
            self.assertEqual(self.strip(web), [["6 of 6 symbols; whole", ["read"] * 6]])
            # The link saves the same bytes.
            web.driver.find_element("css selector", "#results a.save").click()
            self.assertEqual(self.read(web.wait_for_download(name)), data)
            caption = web.driver.execute_script("return document.querySelector('#results figcaption').textContent")
            self.assertIn("from 6 symbols of version 20-M", caption)
            # The symbols read are outlined on the live view.
            self.assertGreater(web.driver.execute_script("return window.brelvoReader.outlinedFrames"), 0)
            # Start again forgets the sheet, and the pass reads it once more.
            web.driver.find_element("id", "start-again").click()
            web.wait_for("document.getElementById('results').hidden && "
                         "document.querySelectorAll('#results a.save').length === 0")
            [(_, again)] = self.saved(web)
            self.assertEqual(again, data)
            self.assertEqual(web.foreign_requests(), [])

    def test_a_damaged_symbol_stays_missing_and_nothing_is_saved(self):
        folder = self.make("damaged")
        with web_harness.WebSession(SITE, flags=camera_flags(os.path.join(folder, "frames.y4m"))) as web:
            web.open("read.html")
            web.wait_for(f"window.brelvoReader.frames >= {FRAMES_ENOUGH}", timeout=300, message="the page read too few frames")
            self.assertEqual(self.strip(web), [["5 of 6 symbols; missing 4", ["read"] * 3 + ["missing"] + ["read"] * 2]])
            self.assertEqual(web.driver.execute_script("return document.querySelectorAll('#results a').length"), 0)
            self.assertTrue(web.driver.execute_script("return document.getElementById('results').hidden"))
            self.assertEqual(web.foreign_requests(), [])

    def test_a_failed_check_is_named_and_nothing_is_saved(self):
        folder = self.make("wrong-parity")
        with web_harness.WebSession(SITE, flags=camera_flags(os.path.join(folder, "frames.y4m"))) as web:
            web.open("read.html")
            problem = web.wait_for("document.querySelector('#strip-sheets .problem') && "
                                   "document.querySelector('#strip-sheets .problem').textContent",
                                   message="the failed check was not named")
            self.assertTrue(problem.startswith("still reading: parity check failed"), problem)
            self.assertEqual(self.strip(web), [["6 of 6 symbols", ["read"] * 6]])
            self.assertEqual(web.driver.execute_script("return document.querySelectorAll('#results a').length"), 0)

    def test_two_sheets_in_one_view_come_back_apart(self):
        folder = self.make("two")
        with web_harness.WebSession(SITE, flags=camera_flags(os.path.join(folder, "frames.y4m"))) as web:
            web.open("read.html")
            links = self.saved(web, count=2)
            expected = sorted(self.read(os.path.join(folder, f"sheet-{k}.jpg")) for k in (1, 2))
            self.assertNotEqual(expected[0], expected[1])
            self.assertEqual(sorted(data for _, data in links), expected)
            self.assertEqual(len({name for name, _ in links}), 2)
            sheets = self.strip(web)
            self.assertEqual(len(sheets), 2)
            for k, (summary, boxes) in enumerate(sheets):
                self.assertEqual(summary, f"Sheet {k + 1}: 3 of 3 symbols; whole")
                self.assertEqual(boxes, ["read"] * 3)

    def test_camera_refused_then_photos_chosen(self):
        folder = self.make("photos")
        # No fake answer to the prompt: the browser refuses it. Served without
        # cross-origin isolation, as any plain server would: the reading needs none.
        flags = ["--use-fake-device-for-media-stream", "--deny-permission-prompts"]
        with web_harness.WebSession(SITE, isolated=False, flags=flags) as web:
            web.open("read.html")
            message = web.wait_for("!document.getElementById('camera-message').hidden && "
                                   "document.getElementById('camera-message').textContent",
                                   message="no message when the camera was refused")
            self.assertIn("choose photos", message)
            self.assertEqual(web.driver.execute_script("return document.activeElement.id"), "choose-photos")
            self.assertTrue(web.driver.execute_script("return document.getElementById('view').hidden"))
            self.assertFalse(web.driver.execute_script("return self.crossOriginIsolated"))
            photos = [os.path.join(folder, f"photo-{k}.jpg") for k in (1, 2)]
            web.driver.find_element("id", "photo-files").send_keys("\n".join(photos))
            [(name, data)] = self.saved(web)
            self.assertEqual(data, self.read(os.path.join(folder, "sheet.jpg")))
            self.assertRegex(name, SAVE_NAME)
            self.assertEqual(web.foreign_requests(), [])

    def test_the_page_reads_offline_after_a_first_visit(self):
        folder = self.make("pass")
        with web_harness.WebSession(SITE, flags=camera_flags(os.path.join(folder, "frames.y4m"))) as web:
            web.open("read.html")
            web.wait_for("navigator.serviceWorker.controller !== null", message="no service worker took the page")
            web.server.stop()
            web.open("read.html")
            [(_, data)] = self.saved(web)
            self.assertEqual(data, self.read(os.path.join(folder, "sheet.jpg")))
            self.assertEqual(web.foreign_requests(), [])

    def test_japanese_where_the_browser_is_japanese(self):
        folder = self.make("wrong-parity")
        with web_harness.WebSession(SITE, flags=camera_flags(os.path.join(folder, "frames.y4m")), language="ja") as web:
            web.open("read.html")
            problem = web.wait_for("document.querySelector('#strip-sheets .problem') && "
                                   "document.querySelector('#strip-sheets .problem').textContent")
            self.assertTrue(problem.startswith("読み取りを続けています: パリティの検査に失敗しました (parity check failed"), problem)
            texts = web.driver.execute_script(
                "return [document.documentElement.lang, document.querySelector('h1').textContent.trim(),"
                "document.getElementById('choose-photos').textContent,"
                "document.getElementById('live').getAttribute('aria-label')]")
            self.assertEqual(texts, ["ja", "シートを読み戻す", "写真を選ぶ", "カメラのライブビュー"])
            self.assertEqual(self.strip(web), [["6 個中 6 個のシンボル", ["read"] * 6]])

if __name__ == "__main__":
    SITE = sys.argv.pop(1)
    unittest.main()
