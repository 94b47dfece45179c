"""The sheet maker in headless Chromium: a picture chosen, options changed by
the keyboard and the pointer, OK; the saved sheet equals pixel for pixel the
one the Linux brelvo makes with the same options, with threads and with one
thread, and brelvo-read reads it back (the sheet shown before its PNG is
made is the same; PNGs with alpha and of 16 bits are lent as brelvo reads
them; a next run in the same page shows its dialog in the last one's elements
and gives brelvo's sheet too); the options and the settings file
survive a reload and work in the Linux build; Cancel saves nothing; a picture
too large is refused with brelvo's words; the controls have their roles and
names in the accessibility tree."""
import os
import random
import shutil
import struct
import sys
import tempfile
import unittest
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.mouse_button import MouseButton
from selenium.webdriver.common.keys import Keys

import png_pixels
import web_harness

SITE = None


def noisy_picture(path, width=120, height=90, seed=7):
    """A photo-like picture: gradients with noise, so that its JPEG needs a few symbols."""
    rng = random.Random(seed)
    png_pixels.write_rgb(path, width, height, lambda x, y: (
        (x * 255 // width + rng.randrange(12)) % 256, (y * 255 // height + rng.randrange(12)) % 256,
        ((x + y) + rng.randrange(12)) % 256))


def oversized_png(path, width, height):
    """A PNG whose header gives a size beyond the limits; its pixels are never there."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0" * 64)) +
                chunk(b"IEND", b""))


# Every picture the sheet's element shows, its bytes fetched as it is shown,
# and whether the Save link was offered then.
RECORD_SHOWN = """
window.shownSheets = [];
const picture = document.getElementById('sheet-picture');
new MutationObserver(() => {
  const entry = {offered: !document.getElementById('sheet-save').hidden};
  window.shownSheets.push(entry);
  entry.blob = fetch(picture.src).then(r => r.blob());
}).observe(picture, {attributes: true, attributeFilter: ['src']});
"""

# The first and the last picture shown, each drawn at the last one's size
# without smoothing: their types, sizes and whether every pixel is the same.
COMPARE_SHOWN = """
const done = arguments[arguments.length - 1];
(async () => {
  const shown = await Promise.all(window.shownSheets.map(async (e) => ({...e, blob: await e.blob})));
  const [first, last] = [shown[0], shown[shown.length - 1]];
  const bitmaps = await Promise.all([first, last].map(e => createImageBitmap(e.blob)));
  const [w, h] = [bitmaps[1].width, bitmaps[1].height];
  const pixels = bitmaps.map(b => {
    const canvas = new OffscreenCanvas(w, h);
    const context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(b, 0, 0, w, h);
    return context.getImageData(0, 0, w, h).data;
  });
  done({count: shown.length, types: [first.blob.type, last.blob.type], offered: shown.map(e => e.offered),
        sizes: bitmaps.map(b => [b.width, b.height]), same: pixels[0].every((v, i) => v === pixels[1][i])});
})();
"""


def png_of_kind(path, width, height, depth, colour, seed):
    """A PNG of random samples: colour type 6 is RGBA, 4 grey and alpha, 2 RGB;
    depth 8 or 16 bits a sample."""
    rng = random.Random(seed)
    row_bytes = width * {2: 3, 4: 2, 6: 4}[colour] * depth // 8
    raw = b"".join(b"\0" + bytes(rng.randrange(256) for _ in range(row_bytes)) for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
                chunk(b"IEND", b""))


class MakerTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="brelvo-maker-test-")
        self.picture = os.path.join(self.work, "photo.png")
        noisy_picture(self.picture)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def assertSameSheet(self, web_sheet, words, settings=None):
        native = os.path.join(self.work, "native-sheet.png")
        status, errors = web_harness.native_brelvo(self.picture, native, words, settings)
        self.assertEqual(status, 0, errors)
        self.assertPixelsEqual(web_sheet, native, f"brelvo's with {words}")
        return native

    def assertPixelsEqual(self, one, other, what):
        a, b = png_pixels.grey(one), png_pixels.grey(other)
        self.assertEqual(a[:2], b[:2], f"the page's sheet is not the size of {what}")
        rows = [y for y in range(a[1]) if a[2][y] != b[2][y]]
        self.assertEqual(rows[:1], [], f"the page's sheet differs from {what} in {len(rows)} rows")

    def test_sheet_equals_brelvo_with_threads_and_with_one(self):
        for isolated in (True, False):
            with self.subTest(threads=isolated), web_harness.WebSession(SITE, isolated, self.work + f"/{isolated}") as web:
                maker = web_harness.Maker(web).open()
                self.assertEqual(maker.threads(), isolated)
                maker.choose(self.picture)
                maker.wait_dialog()
                maker.button("OK").click()
                self.assertEqual(maker.wait_outcome(), "sheet", maker.status())
                sheet = maker.save_sheet()
                self.assertEqual(os.path.basename(sheet), "photo-sheet.png")
                self.assertSameSheet(sheet, [])
                self.assertEqual(web.foreign_requests(), [])

    def test_pngs_with_alpha_and_16_bits_lent_as_brelvo_reads_them(self):
        # The page's decoder must give the file's own samples, blended over
        # white as brelvo blends them, for every kind of PNG.
        kinds = [("rgba", 8, 6), ("grey-alpha", 8, 4), ("rgb-16", 16, 2), ("rgba-16", 16, 6)]
        with web_harness.WebSession(SITE, downloads=self.work + "/downloads") as web:
            maker = web_harness.Maker(web).open()
            for name, depth, colour in kinds:
                with self.subTest(kind=name):
                    picture = os.path.join(self.work, name + ".png")
                    png_of_kind(picture, 23, 17, depth, colour, seed=depth + colour)
                    maker.choose(picture)
                    maker.wait_dialog()
                    maker.button("OK").click()
                    self.assertEqual(maker.wait_outcome(), "sheet", maker.status())
                    native = os.path.join(self.work, name + "-native.png")
                    status, errors = web_harness.native_brelvo(picture, native, [])
                    self.assertEqual(status, 0, errors)
                    self.assertPixelsEqual(maker.save_sheet(), native, f"brelvo's of the {name} PNG")

    def test_sheet_shown_before_its_png_is_the_sheet_saved(self):
        # The sheet is shown as soon as the filter ends, Save only once its PNG
        # is made; what was shown first is the saved sheet, pixel for pixel.
        with web_harness.WebSession(SITE, downloads=self.work + "/downloads") as web:
            maker = web_harness.Maker(web).open()
            web.driver.execute_script(RECORD_SHOWN)
            maker.choose(self.picture)
            maker.wait_dialog()
            maker.button("OK").click()
            self.assertEqual(maker.wait_outcome(), "sheet", maker.status())
            shown = web.driver.execute_async_script(COMPARE_SHOWN)
            self.assertEqual(shown["count"], 2, shown)
            self.assertEqual(shown["types"], ["image/bmp", "image/png"], shown)
            self.assertEqual(shown["offered"], [False, True], "Save was offered before its file was there")
            (w, h), (png_w, png_h) = shown["sizes"]
            self.assertEqual((w * 4, h * 4), (png_w, png_h), shown)
            self.assertTrue(shown["same"], "the sheet shown first is not the sheet saved")
            self.assertSameSheet(maker.save_sheet(), [])

    def test_next_run_shows_the_dialog_in_its_elements_and_gives_brelvos_sheet(self):
        with web_harness.WebSession(SITE, downloads=self.work + "/downloads") as web:
            maker = web_harness.Maker(web).open()
            maker.choose(self.picture)
            maker.wait_dialog()
            web.driver.execute_script("window.firstDialog = document.querySelector('.dialog-frame')")
            maker.control("Quality").send_keys(Keys.ARROW_LEFT * 5)
            web.wait_for("document.querySelector('.dialog-frame input[aria-label=\"Quality\"][type=text]')"
                         ".value === '75'")
            maker.button("OK").click()
            self.assertEqual(maker.wait_outcome(), "sheet", maker.status())

            # Another picture in the same page: the same elements, the options
            # the first run kept, and the keyboard and the pointer reach the
            # new dialog's controls through them.
            other = os.path.join(self.work, "other.png")
            noisy_picture(other, 100, 80, seed=3)
            maker.choose(other)
            maker.wait_dialog()
            self.assertTrue(web.driver.execute_script(
                "return document.querySelector('.dialog-frame') === window.firstDialog"), "the dialog was built anew")
            self.assertEqual(maker.value("Quality"), "75")
            maker.control("Quality").send_keys(Keys.ARROW_RIGHT * 2)
            maker.caption("Grayscale").click()
            web.wait_for("document.querySelector('.dialog-frame input[aria-label=\"Quality\"][type=text]')"
                         ".value === '77'")
            web.wait_for("[...document.querySelectorAll('.dialog-frame label.choice')].some(l => "
                         "l.innerText === 'Grayscale' && l.querySelector('input').checked)")
            words, checks = maker.shown_options()
            self.assertEqual(checks, {"Progressive": False, "Grayscale": True, "Protect": False})
            maker.control("Quality").send_keys(Keys.ENTER)
            self.assertEqual(maker.wait_outcome(), "sheet", maker.status())
            sheet = maker.save_sheet()
            self.assertEqual(os.path.basename(sheet), "other-sheet.png")
            native = os.path.join(self.work, "native-other.png")
            status, errors = web_harness.native_brelvo(other, native, words + ["grayscale", "ok"])
            self.assertEqual(status, 0, errors)
            self.assertPixelsEqual(sheet, native, f"brelvo's with {words} and grayscale")

    def test_changed_options_give_brelvos_sheet_read_back_and_kept(self):
        with web_harness.WebSession(SITE, downloads=self.work + "/downloads") as web:
            maker = web_harness.Maker(web).open()
            maker.choose(self.picture)
            maker.wait_dialog()
            # The keyboard: the quality bar's arrows, the level list's.
            maker.control("Quality").send_keys(Keys.ARROW_LEFT * 12)
            web.wait_for("document.querySelector('.dialog-frame input[aria-label=\"Quality\"][type=text]')"
                         ".value === '68'")
            maker.control("QR Setting", "select").send_keys(Keys.ARROW_DOWN)
            # The pointer: a sampling radio button and a check box.
            maker.caption("4:4-Best Quality").click()
            maker.caption("Progressive").click()
            web.wait_for("document.querySelector('.dialog-frame select').selectedIndex === 1")
            web.wait_for("[...document.querySelectorAll('.dialog-frame label.choice')].filter(l => "
                         "l.querySelector('input').checked).length === 3")
            words, checks = maker.shown_options()
            self.assertEqual(checks, {"Progressive": True, "Grayscale": False, "Protect": False})
            self.assertEqual(words[0], "quality=68")
            self.assertIn("sampling=0", words)
            maker.control("Quality").send_keys(Keys.ENTER)
            self.assertEqual(maker.wait_outcome(), "sheet", maker.status())
            sheet = maker.save_sheet()
            native = self.assertSameSheet(sheet, words + ["progressive", "ok"])

            web_jpeg, native_jpeg = (os.path.join(self.work, n) for n in ("web.jpg", "native.jpg"))
            self.assertEqual(web_harness.read_sheet(sheet, web_jpeg), 0)
            self.assertEqual(web_harness.read_sheet(native, native_jpeg), 0)
            with open(web_jpeg, "rb") as a, open(native_jpeg, "rb") as b:
                self.assertEqual(a.read(), b.read())

            # A reload keeps the options; the settings file is brelvo's.
            web.open("index.html")
            maker.open()
            maker.choose(self.picture)
            maker.wait_dialog()
            self.assertEqual(maker.shown_options(), (words, checks))
            maker.button("Cancel").click()
            maker.wait_outcome()
            web.driver.find_element("id", "settings-download").click()
            settings = web.wait_for_download("brelvo.dat")
            self.assertEqual(os.path.getsize(settings), 65568)
            again = os.path.join(self.work, "again.png")
            status, errors = web_harness.native_brelvo(self.picture, again, [], settings)
            self.assertEqual(status, 0, errors)
            self.assertPixelsEqual(sheet, again, "brelvo's with the page's settings file")

    def test_preview_takes_the_pointer(self):
        wide = os.path.join(self.work, "wide.png")
        noisy_picture(wide, 200, 150)
        with web_harness.WebSession(SITE) as web:
            maker = web_harness.Maker(web).open()
            maker.choose(wide)
            maker.wait_dialog()
            preview = web.driver.find_element("css selector", ".dialog-frame canvas")
            pan = maker.control("Pan the preview across")
            # The middle button switches to 2x, where the picture is larger than the pane.
            actions = ActionBuilder(web.driver)
            actions.pointer_action.move_to(preview).pointer_down(MouseButton.MIDDLE).pointer_up(MouseButton.MIDDLE)
            actions.perform()
            web.wait_for("[...document.querySelectorAll('.dialog-frame label.choice')].some(l => "
                         "l.innerText === '2x' && l.querySelector('input').checked)", message="2x was not chosen", timeout=10)
            before = pan.get_attribute("value")
            # A left drag to the left pans to the right.
            actions = ActionBuilder(web.driver)
            actions.pointer_action.move_to(preview).pointer_down(MouseButton.LEFT).move_by(-60, 0)
            actions.pointer_action.pointer_up(MouseButton.LEFT)
            actions.perform()
            web.wait_for(f"document.querySelector('.dialog-frame input[aria-label=\"Pan the preview across\"]')"
                         f".value !== '{before}'", message="the drag did not pan the preview", timeout=10)

    def test_timing_switch_shows_the_timing_box(self):
        with web_harness.WebSession(SITE) as web:
            maker = web_harness.Maker(web).open()
            web.driver.find_element("id", "timing-switch").click()
            maker.choose(self.picture)
            maker.wait_dialog()
            maker.button("OK").click()
            text = web.wait_for("document.querySelector('dialog.message-box[open]')?.innerText",
                                message="no timing box")
            self.assertIn("time:", text)
            web.driver.find_element("css selector", "dialog.message-box button").click()
            self.assertEqual(maker.wait_outcome(), "sheet", maker.status())

    def test_settings_file_from_brelvo_loads(self):
        # brelvo's own settings file, with options other than the defaults.
        folder = os.path.join(self.work, "native")
        os.makedirs(folder)
        program = os.environ["BRELVO_PROGRAM"]
        shutil.copy(os.path.join(os.path.dirname(program), "libbrelvo.so"), folder)
        web_harness.subprocess.run([program, "--filter", os.path.join(folder, "libbrelvo.so"), "-o",
                                    os.path.join(self.work, "n.png"), "--ui", "quality=55 level=Q ok", self.picture],
                                   check=True, capture_output=True, env={**os.environ, "DISPLAY": ""})
        with web_harness.WebSession(SITE) as web:
            maker = web_harness.Maker(web).open()
            web.driver.find_element("id", "settings-file").send_keys(os.path.join(folder, "brelvo.dat"))
            web.wait_for("document.getElementById('status').textContent.startsWith('The settings file was loaded')")
            maker.choose(self.picture)
            maker.wait_dialog()
            words, _ = maker.shown_options()
            self.assertEqual((words[0], words[3]), ("quality=55", "level=Q"))

    def test_cancel_saves_nothing(self):
        with web_harness.WebSession(SITE, downloads=self.work + "/downloads") as web:
            maker = web_harness.Maker(web).open()
            maker.choose(self.picture)
            maker.wait_dialog()
            maker.control("Quality").send_keys(Keys.ARROW_LEFT * 3)
            maker.control("Quality").send_keys(Keys.ESCAPE)
            self.assertEqual(maker.wait_outcome(), "none")
            self.assertEqual(maker.status(), "Brelvo: the dialog was cancelled; no sheet was written")
            self.assertFalse(web.driver.find_element("id", "sheet-area").is_displayed())
            web.driver.find_element("id", "settings-download").click()
            web.wait_for("document.getElementById('status').textContent.startsWith('There is no settings file')")
            self.assertEqual(os.listdir(self.work + "/downloads"), [])

    def test_too_large_refused_in_brelvos_words(self):
        big = os.path.join(self.work, "big.png")
        oversized_png(big, 20000, 20000)
        status, errors = web_harness.native_brelvo(big, os.path.join(self.work, "x.png"), [])
        self.assertNotEqual(status, 0)
        self.assertTrue(errors.startswith("brelvo: cannot use picture 'big.png': 20000 x 20000 pixels is too large"),
                        errors)
        with web_harness.WebSession(SITE) as web:
            maker = web_harness.Maker(web).open()
            maker.choose(big)
            self.assertEqual(maker.wait_outcome(), "refused")
            self.assertEqual("brelvo: " + maker.status(), errors.strip())

    def test_controls_have_roles_and_names(self):
        with web_harness.WebSession(SITE) as web:
            maker = web_harness.Maker(web).open()
            maker.choose(self.picture)
            maker.wait_dialog()
            tree = web.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
            seen = {(n.get("role", {}).get("value"), n.get("name", {}).get("value")) for n in tree}
            for expected in [("dialog", "Configure"), ("button", "OK"), ("button", "Cancel"),
                             ("button", "Preview"), ("slider", "Quality"), ("slider", "Smoothing"),
                             ("slider", "Ver."), ("checkbox", "Progressive"), ("checkbox", "Grayscale"),
                             ("checkbox", "Protect"), ("radio", "4:4-Best Quality"), ("radio", "1x"),
                             ("group", "Sampling Factor"), ("group", "QR Setting"), ("textbox", "File Size"),
                             ("combobox", "QR Setting")]:
                self.assertIn(expected, seen)
            values = {n.get("name", {}).get("value"): n.get("value", {}).get("value") for n in tree
                      if n.get("role", {}).get("value") == "slider"}
            self.assertEqual(str(values["Quality"]), "80")
            # Each value box and bar by its caption, as the Linux face names them, a unit as the description.
            boxes = [(n.get("role", {}).get("value"), n.get("name", {}).get("value"),
                      n.get("description", {}).get("value", "")) for n in tree
                     if n.get("role", {}).get("value") in ("textbox", "slider") and not n.get("ignored")]
            for expected in [("textbox", "Quality", ""), ("slider", "Quality", ""), ("textbox", "Smoothing", ""),
                             ("slider", "Smoothing", ""), ("textbox", "Ver.", ""), ("slider", "Ver.", ""),
                             ("textbox", "File Size", "Byte"), ("textbox", "Divide", "Blocks"),
                             ("textbox", "MAX", ""), ("slider", "Pan the preview across", ""),
                             ("slider", "Pan the preview up and down", "")]:
                self.assertEqual(boxes.count(expected), 1, f"{expected} in {boxes}")
            self.assertEqual(len(boxes), 11, boxes)

    def test_alt_and_a_captions_letter_reach_its_control(self):
        with web_harness.WebSession(SITE) as web:
            maker = web_harness.Maker(web).open()
            maker.choose(self.picture)
            maker.wait_dialog()
            # The first free letter of each caption in reading order, underlined; 2x has none left.
            shown = web.driver.execute_script(
                "return [...document.querySelectorAll('.dialog-frame u.mnemonic')].map(u => "
                "[u.parentNode.textContent, u.textContent])")
            self.assertEqual(dict(shown), {
                "4:4-Best Quality": "B", "4:2-Balanced": "a", "4:1-Best Compress": "e", "Progressive": "P",
                "Grayscale": "G", "Protect": "r", "Quality": "Q", "Smoothing": "S", "Ver.": "V",
                "Preview": "i", "1x": "x", "OK": "O", "Cancel": "C"})
            self.assertEqual(maker.control("Quality").get_attribute("aria-keyshortcuts"), "Alt+Q")
            # A button is clicked, a bar takes the focus, Alt+O is OK.
            web.driver.execute_script("arguments[0].focus()", maker.button("Cancel"))
            keys = ActionChains(web.driver)
            keys.key_down(Keys.ALT).send_keys("g").key_up(Keys.ALT)
            keys.key_down(Keys.ALT).send_keys("q").key_up(Keys.ALT).perform()
            web.wait_for("[...document.querySelectorAll('.dialog-frame label.choice')].some(l => "
                         "l.innerText === 'Grayscale' && l.querySelector('input').checked)",
                         message="Alt+G did not check Grayscale", timeout=10)
            web.wait_for("document.activeElement === document.querySelector("
                         "'.dialog-frame input[type=range][aria-label=\"Quality\"]')",
                         message="Alt+Q did not reach the quality bar", timeout=10)
            ActionChains(web.driver).send_keys(Keys.ARROW_RIGHT).perform()
            web.wait_for("document.querySelector('.dialog-frame input[aria-label=\"Quality\"][type=text]')"
                         ".value === '81'", message="the arrow did not move the quality bar", timeout=30)
            ActionChains(web.driver).key_down(Keys.ALT).send_keys("o").key_up(Keys.ALT).perform()
            self.assertEqual(maker.wait_outcome(), "sheet", maker.status())
            self.assertSameSheet(maker.save_sheet(), ["quality=81", "grayscale", "ok"])


if __name__ == "__main__":
    SITE = sys.argv.pop(1)
    unittest.main()
