"""What every web test shares: the built site served on a free port of
127.0.0.1 by a server of the test's own, and a headless Chromium of its own
(a fresh profile in a temporary folder) driven through chromedriver, with
every network request the browser makes recorded, so that a test can check
that nothing left the page. Anything missing (the site, the browser, the
driver) fails the test; nothing is skipped.

    with WebSession(site_folder) as web:
        web.open("index.html")
        ...
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "scripts", "site_server.py")
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


class SiteServer:
    """The site served by scripts/site_server.py in a process of its own."""

    def __init__(self, folder, isolated=True):
        self.folder = folder
        self.isolated = isolated
        self.process = None
        self.port = None

    def start(self, port=0):
        flag = "--isolated" if self.isolated else "--not-isolated"
        self.process = subprocess.Popen([sys.executable, SERVER, self.folder, str(port), flag],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().split()
        if len(line) != 2 or line[0] != "serving":
            self.stop()
            raise RuntimeError("the site server did not start")
        self.port = int(line[1])

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait(timeout=10)
            self.process.stdout.close()
            self.process = None


class WebSession:
    """A served site and a browser on it, both the test's own."""

    def __init__(self, site, isolated=True, downloads=None, window=(1280, 900), flags=(), language=None):
        if not os.path.isfile(os.path.join(site, "index.html")):
            raise RuntimeError(f"no site in {site} (bash scripts/build-web)")
        for program in (CHROMIUM, CHROMEDRIVER):
            if not os.access(program, os.X_OK):
                raise RuntimeError(f"{program} is missing (bash scripts/install-deps web)")
        self.site = site
        self.server = SiteServer(site, isolated)
        self.profile = None
        self.downloads = downloads
        self.window = window
        self.flags = tuple(flags)  # more of Chromium's switches, such as a fake camera's
        self.language = language
        self.driver = None
        self.requests = []

    def __enter__(self):
        self.server.start()
        self.profile = tempfile.mkdtemp(prefix="brelvo-chromium-")
        if self.downloads is None:
            self.downloads = os.path.join(self.profile, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        self.driver = self._start_browser()
        return self

    def __exit__(self, *exc):
        if self.driver is not None:
            self.driver.quit()
        self.server.stop()
        shutil.rmtree(self.profile, ignore_errors=True)
        return False

    def _start_browser(self):
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={self.profile}", f"--window-size={self.window[0]},{self.window[1]}",
                     "--force-device-scale-factor=1", "--force-color-profile=srgb"):
            options.add_argument(flag)
        for flag in self.flags:
            options.add_argument(flag)
        if self.language:
            options.add_argument(f"--lang={self.language}")
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        prefs = {
            "download.default_directory": self.downloads,
            "download.prompt_for_download": False,
        }
        if self.language:
            prefs["intl.accept_languages"] = self.language
        options.add_experimental_option("prefs", prefs)
        log = os.path.join(self.profile, "chromedriver.log")
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER, log_path=log), options=options)
        driver.set_script_timeout(300)
        driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": self.downloads})
        return driver

    # Pages and waiting.

    def url(self, page=""):
        return f"http://127.0.0.1:{self.server.port}/{page}"

    def open(self, page=""):
        self.driver.get(self.url(page))

    def wait_for(self, script, timeout=120, message="the page did not get there"):
        """Waits until the JS expression script is truthy and returns its value."""
        return WebDriverWait(self.driver, timeout, poll_frequency=0.1).until(
            lambda d: d.execute_script("return " + script), message)

    def console(self):
        return self.driver.get_log("browser")

    # Network.

    def record_requests(self):
        """Adds the requests the browser made since the last call to self.requests."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])
        return self.requests

    def foreign_requests(self):
        """The requests to the network that went anywhere but this site. The
        browser's own pages (chrome:, the new tab page) and the page's blobs
        and data never leave the machine."""
        own = self.url()
        return [u for u in self.record_requests()
                if u.startswith(("http:", "https:", "ws:", "wss:", "ftp:")) and not u.startswith(own)]

    # Files.

    def wait_for_download(self, name, timeout=60):
        path = os.path.join(self.downloads, name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.isfile(path) and not os.path.exists(path + ".crdownload"):
                return path
            time.sleep(0.1)
        raise AssertionError(f"{name} was not downloaded; the folder holds {os.listdir(self.downloads)}")


# The sheet maker, as a test drives it.

class Maker:
    """The sheet maker page of a session, driven as a user would."""

    def __init__(self, web):
        self.web = web
        self.driver = web.driver

    def open(self):
        self.web.open("index.html")
        self.web.wait_for("document.body.dataset.threads", message="the filter's worker did not start")
        return self

    def threads(self):
        return self.driver.execute_script("return document.body.dataset.threads") == "yes"

    def choose(self, picture):
        self.driver.execute_script("delete document.body.dataset.outcome")
        self.driver.find_element("id", "picture-file").send_keys(os.path.abspath(picture))

    def wait_dialog(self):
        self.web.wait_for("document.querySelector('.dialog-frame [data-handle]') !== null",
                          message="the dialog did not open")
        # The dialog has drawn its state once the file size is shown.
        self.web.wait_for("document.querySelector('.dialog-frame input[aria-label=\"File Size\"]').value !== ''")

    def control(self, name, kind="input[type=range]"):
        """The element of the control of that kind (a CSS selector) that the page names name."""
        return self.driver.find_element("css selector", f".dialog-frame {kind}[aria-label=\"{name}\"]")

    def caption(self, text):
        """The input of the check box or radio button captioned text."""
        for label in self.driver.find_elements("css selector", ".dialog-frame label.choice"):
            if label.text == text:
                return label.find_element("css selector", "input")
        raise AssertionError(f"no control captioned {text}")

    def button(self, text):
        for button in self.driver.find_elements("css selector", ".dialog-frame button"):
            if button.text == text:
                return button
        raise AssertionError(f"no button {text}")

    def value(self, name):
        """What the edit box named name shows."""
        return self.control(name, "input[type=text]").get_attribute("value")

    def shown_options(self):
        """The options as the dialog shows them, in brelvo --ui words."""
        script = ("const list = document.querySelector('.dialog-frame select');"
                  "return list.options[list.selectedIndex].text")
        level = self.driver.execute_script(script).split("-")[1][0]  # "Level-M(15%)"
        sampling = [i for i, text in enumerate(("4:4-Best Quality", "4:2-Balanced", "4:1-Best Compress"))
                    if self.caption(text).is_selected()]
        words = [f"quality={self.value('Quality')}", f"smoothing={self.value('Smoothing')}",
                 f"version={self.value('Ver.')}", f"level={level}", f"sampling={sampling[0]}"]
        return words, {name: self.caption(name).is_selected() for name in ("Progressive", "Grayscale", "Protect")}

    def wait_outcome(self):
        return self.web.wait_for("document.body.dataset.outcome", timeout=300, message="the run did not end")

    def status(self):
        return self.driver.find_element("id", "status").text

    def save_sheet(self):
        link = self.driver.find_element("id", "sheet-save")
        name = link.get_attribute("download")
        link.click()
        return self.web.wait_for_download(name)


def native_brelvo(picture, out, words, settings=None):
    """The Linux brelvo on picture with the --ui words given, a filter folder of
    its own (with settings as its brelvo.dat when given). Returns
    (exit status, standard error)."""
    folder = tempfile.mkdtemp(prefix="brelvo-native-")
    try:
        program = os.environ["BRELVO_PROGRAM"]
        library = os.path.join(os.path.dirname(program), "libbrelvo.so")
        shutil.copy(library, folder)
        if settings is not None:
            shutil.copy(settings, os.path.join(folder, "brelvo.dat"))
        command = [program, "--filter", os.path.join(folder, "libbrelvo.so"), "-o", os.path.abspath(out)]
        command += ["--ui", " ".join(words)] if words else ["--accept"]
        # Run beside the picture, so that brelvo names it as the page does.
        result = subprocess.run(command + [os.path.basename(picture)], capture_output=True, text=True,
                                timeout=300, cwd=os.path.dirname(os.path.abspath(picture)),
                                env={**os.environ, "DISPLAY": "", "WAYLAND_DISPLAY": ""})
        return result.returncode, result.stderr
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def read_sheet(sheet, jpeg):
    """brelvo-read on a sheet; returns its exit status."""
    return subprocess.run([os.environ["BRELVO_READ"], sheet, "-o", jpeg], capture_output=True,
                          timeout=300).returncode
