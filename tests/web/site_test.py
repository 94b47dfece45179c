"""The site as a whole: served, it registers its one service worker, which
keeps every file of the site; with the server gone the pages still open;
the manifest names the icon; and nothing the browser fetched came from
anywhere but the site."""
import json
import os
import sys
import unittest

import web_harness

SITE = None
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "host", "sample", "sample.png")


class SiteTest(unittest.TestCase):
    def test_offline_after_first_visit(self):
        with web_harness.WebSession(SITE) as web:
            web.open()
            # The worker claims the page once it has kept every file.
            web.wait_for("navigator.serviceWorker.controller !== null", message="no service worker took the page")
            listed = web.driver.execute_async_script(
                "const done = arguments[0];"
                "caches.keys().then((names) => caches.open(names[0]))"
                ".then((cache) => cache.keys()).then((keys) => done(keys.map((k) => k.url)))")
            built = sorted(os.path.relpath(os.path.join(d, n), SITE)
                           for d, _, names in os.walk(SITE) for n in names)
            for path in built:
                if path != "service-worker.js":
                    self.assertIn(web.url(path), listed, f"{path} is not kept for offline use")

            web.server.stop()
            for page in ("", "index.html"):
                web.open(page)
                web.wait_for("document.readyState === 'complete'")
                self.assertEqual(web.driver.execute_script("return document.body.dataset.page"), "maker")
            # The sheet maker runs offline, threads and all.
            maker = web_harness.Maker(web).open()
            self.assertTrue(maker.threads())
            maker.choose(SAMPLE)
            maker.wait_dialog()
            maker.button("OK").click()
            self.assertEqual(maker.wait_outcome(), "sheet", maker.status())
            self.assertEqual(web.foreign_requests(), [])

    def test_manifest_names_the_site_and_its_icon(self):
        with open(os.path.join(SITE, "manifest.webmanifest"), encoding="utf-8") as f:
            manifest = json.load(f)
        self.assertEqual(manifest["start_url"], "./")
        for icon in manifest["icons"]:
            self.assertTrue(os.path.isfile(os.path.join(SITE, icon["src"])), icon["src"])
        with web_harness.WebSession(SITE) as web:
            web.open()
            web.wait_for("document.readyState === 'complete'")
            link = web.driver.execute_script("return document.querySelector('link[rel=manifest]').href")
            self.assertEqual(link, web.url("manifest.webmanifest"))


if __name__ == "__main__":
    SITE = sys.argv.pop(1)
    unittest.main()
