"""Writes into the site's service worker the list of every file of the site
and a version made from their bytes, so that a page added to the site is kept
for offline use by being there, and any change of any file makes the browser
take the new service worker and the new files.

    python3 site_files.py SITE_FOLDER
"""
import hashlib
import json
import os
import sys

SERVICE_WORKER = "service-worker.js"
FILES_MARK = "const SITE_FILES = [];"
VERSION_MARK = 'const SITE_VERSION = "";'


def site_files(site):
    files = []
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if path != SERVICE_WORKER:
                files.append(path)
    return sorted(files)


def main():
    site = sys.argv[1]
    files = site_files(site)
    digest = hashlib.sha256()
    for path in files:
        digest.update(path.encode() + b"\0")
        with open(os.path.join(site, path), "rb") as f:
            digest.update(f.read())
    worker_path = os.path.join(site, SERVICE_WORKER)
    with open(worker_path, encoding="utf-8") as f:
        worker = f.read()
    if worker.count(FILES_MARK) != 1 or worker.count(VERSION_MARK) != 1:
        sys.exit(f"site_files.py: {worker_path} lacks its file list or version line")
    # The site's root is its index page: "./" is what a visitor asks for.
    listed = ["./"] + files
    worker = worker.replace(FILES_MARK, "const SITE_FILES = " + json.dumps(listed, indent=2) + ";")
    worker = worker.replace(VERSION_MARK, 'const SITE_VERSION = "' + digest.hexdigest()[:16] + '";')
    with open(worker_path, "w", encoding="utf-8") as f:
        f.write(worker)


if __name__ == "__main__":
    main()
