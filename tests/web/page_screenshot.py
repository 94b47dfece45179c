"""The README's picture of the sheet maker (scripts/screenshot-web).

    python3 page_screenshot.py SITE PICTURE OUT.png
"""
import sys

from selenium.webdriver.common.keys import Keys

import web_harness


def main():
    site, picture, out = sys.argv[1:4]
    with web_harness.WebSession(site, window=(1000, 1000)) as web:
        maker = web_harness.Maker(web).open()
        maker.choose(picture)
        maker.wait_dialog()
        web.driver.execute_script("document.getElementById('dialog-area').scrollIntoView()")
        web.driver.save_screenshot(out)
        maker.control("Quality").send_keys(Keys.ESCAPE)
        maker.wait_outcome()
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
