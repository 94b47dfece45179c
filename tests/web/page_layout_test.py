"""The sheet maker's page as it is printed and on a phone, in headless
Chromium: printed, the sheet stands alone on one page, its modules square and
sharp, with the line that says what it holds under it; on a screen 360 pixels
wide the dialog's controls stay inside the screen and the preview pans by
touch."""
import base64
import os
import re
import shutil
import sys
import tempfile
import unittest

import png_pixels
import web_harness

SITE = None

# What a printed page shows: every element drawn, where, and how the sheet is drawn.
PRINTED = """
const drawn = [...document.body.querySelectorAll('*')].filter(e => e.getClientRects().length > 0 &&
  getComputedStyle(e).visibility !== 'hidden' && e.children.length === 0);
const picture = document.getElementById('sheet-picture');
const caption = document.getElementById('sheet-caption');
const box = picture.getBoundingClientRect();
return {
  drawn: drawn.map(e => e.id || e.tagName),
  rendering: getComputedStyle(picture).imageRendering,
  natural: [picture.naturalWidth, picture.naturalHeight],
  shown: [box.width, box.height],
  pictureBottom: box.bottom,
  captionTop: caption.getBoundingClientRect().top,
  caption: caption.innerText,
};
"""

# Each shown control of the dialog that reaches past the screen's edges.
OUTSIDE = """
const width = document.documentElement.clientWidth;
return [...document.querySelectorAll('.dialog-frame [data-handle]')].filter(e => !e.hidden).map(e => {
  const box = e.getBoundingClientRect();
  return [e.id, Math.round(box.left), Math.round(box.right)];
}).filter(([, left, right]) => left < 0 || right > width);
"""


def picture(path, width, height):
    png_pixels.write_rgb(path, width, height, lambda x, y: ((x * 7 + y) % 256, (y * 3) % 256, (x + y * 5) % 256))


class PageLayoutTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="brelvo-layout-test-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_printed_sheet_stands_alone_square_and_sharp(self):
        photo = os.path.join(self.work, "photo.png")
        picture(photo, 120, 90)
        with web_harness.WebSession(SITE) as web:
            maker = web_harness.Maker(web).open()
            maker.choose(photo)
            maker.wait_dialog()
            maker.button("OK").click()
            self.assertEqual(maker.wait_outcome(), "sheet", maker.status())
            web.wait_for("document.getElementById('sheet-picture').complete && "
                         "document.getElementById('sheet-picture').naturalWidth > 0")
            screen = web.driver.execute_script(PRINTED)
            self.assertIn("picture-file", screen["drawn"])  # on screen the page around it is there
            web.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
            printed = web.driver.execute_script(PRINTED)
            self.assertEqual(sorted(printed["drawn"]), ["sheet-caption", "sheet-picture"], printed)
            self.assertIn(printed["rendering"], ("pixelated", "crisp-edges"))
            (nw, nh), (w, h) = printed["natural"], printed["shown"]
            self.assertAlmostEqual(w / h, nw / nh, delta=0.005 * nw / nh, msg="the modules are not square")
            self.assertGreaterEqual(printed["captionTop"], printed["pictureBottom"] - 0.5, "the line is not under it")
            self.assertRegex(printed["caption"], r"^\d+ symbols?, version \d+-[LMQH]\. The reader page")
            pdf = base64.b64decode(web.driver.execute_cdp_cmd("Page.printToPDF", {})["data"])
            self.assertEqual(len(re.findall(rb"/Type\s*/Page\b(?!s)", pdf)), 1, "the sheet is not on one page")

    def test_phone_screen_keeps_the_dialog_inside_and_pans_by_touch(self):
        photo = os.path.join(self.work, "wide.png")
        picture(photo, 600, 400)
        with web_harness.WebSession(SITE) as web:
            web.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                       {"width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
            web.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
            maker = web_harness.Maker(web).open()
            maker.choose(photo)
            maker.wait_dialog()
            self.assertEqual(web.driver.execute_script("return document.documentElement.clientWidth"), 360)
            self.assertEqual(web.driver.execute_script(OUTSIDE), [])
            self.assertLessEqual(web.driver.execute_script("return document.documentElement.scrollWidth"), 360,
                                 "the page is wider than the screen")
            pan = maker.control("Pan the preview across")
            before = pan.get_attribute("value")
            box = web.driver.execute_script(
                "const b = document.querySelector('.dialog-frame canvas').getBoundingClientRect();"
                "return [b.left + b.width / 2, b.top + b.height / 2]")
            x, y = box
            web.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                       {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
            for step in range(1, 7):
                web.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                           {"type": "touchMove", "touchPoints": [{"x": x - 8 * step, "y": y}]})
            web.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
            web.wait_for(f"document.querySelector('.dialog-frame input[aria-label=\"Pan the preview across\"]')"
                         f".value !== '{before}'", message="the touch did not pan the preview", timeout=10)


if __name__ == "__main__":
    SITE = sys.argv.pop(1)
    unittest.main()
