#!/usr/bin/env python3
"""One store on two machines, carried by the real Syncthing.

Two Syncthing instances, each with its own home and its own copy of one shared
folder, talk over loopback only: no discovery, relays, NAT traversal, usage or
crash reporting. Both sides change the store while paused apart; once resumed,
Syncthing leaves a conflict copy, `check` names it, `merge` folds it in, and
the merged store reaches the other side with every entry. Every wait is on
Syncthing's own state through its REST interface; everything started is
stopped. Usage: syncthing_merge.py VAULTRINE_CLI
"""
import glob
import hashlib
import json
import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

CLI = sys.argv[1]
SYNCTHING = shutil.which("syncthing")
# Generous: sync tools are slow on a loaded machine; the test ends as soon as it is done.
DEADLINE = time.monotonic() + 280
MASTER = b"horse battery staple 42\n"
FOLDER_ID = "vault"
CONFLICT = re.compile(r"^Data\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}\.txt$")


def fail(message):
    raise SystemExit("FAIL: " + message)


def left():
    remaining = DEADLINE - time.monotonic()
    if remaining <= 0:
        fail("the test ran out of its time")
    return remaining


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Side:
    """One machine: a Syncthing instance and the data folder it shares."""

    def __init__(self, work, name):
        self.name = name
        self.root = os.path.join(work, name)
        self.home = os.path.join(self.root, "syncthing")
        self.folder = os.path.join(self.root, "Vaultrine")
        self.gui_port = free_port()
        self.listen_port = free_port()
        self.api_key = secrets.token_hex(16)
        self.process = None
        self.last_event = 0
        os.makedirs(os.path.join(self.folder, ".stfolder"))
        self.env = dict(os.environ, HOME=self.root, STNODEFAULTFOLDER="1", STNOUPGRADE="1",
                        STNORESTART="1")
        out = subprocess.run([SYNCTHING, "generate", "--home=" + self.home, "--no-default-folder"],
                             env=self.env, capture_output=True, text=True, timeout=left())
        found = re.search(r"Device ID: ([A-Z0-9-]+)", out.stdout + out.stderr)
        if not found:
            fail("syncthing generate gave no device ID: " + out.stdout + out.stderr)
        self.device_id = found.group(1)
        self.isolate()

    def isolate(self):
        """Loopback only, before the instance ever starts."""
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        gui = tree.find("gui")
        gui.find("address").text = "127.0.0.1:%d" % self.gui_port
        gui.find("apikey").text = self.api_key
        settings = {
            "listenAddress": "tcp://127.0.0.1:%d" % self.listen_port,
            "globalAnnounceEnabled": "false",
            "localAnnounceEnabled": "false",
            "relaysEnabled": "false",
            "natEnabled": "false",
            "stunKeepaliveStartS": "0",
            "urAccepted": "-1",
            "crashReportingEnabled": "false",
            "startBrowser": "false",
            "autoUpgradeIntervalH": "0",
        }
        options = tree.find("options")
        for key, value in settings.items():
            element = options.find(key)
            if element is None:
                element = ET.SubElement(options, key)
            element.text = value
        tree.write(path)

    def start(self):
        log = open(os.path.join(self.root, "syncthing.log"), "w")
        self.process = subprocess.Popen(
            [SYNCTHING, "serve", "--home=" + self.home, "--no-browser", "--no-restart",
             "--no-upgrade", "--no-default-folder",
             "--gui-address=http://127.0.0.1:%d" % self.gui_port, "--gui-apikey=" + self.api_key],
            env=self.env, stdout=log, stderr=subprocess.STDOUT)
        while True:
            try:
                if self.rest("GET", "/rest/system/ping", timeout=1).get("ping") == "pong":
                    return
            except (urllib.error.URLError, ConnectionError, OSError):
                pass
            # The REST interface is not up yet: ask again once the process has
            # had a moment, and give up at once should it end.
            try:
                self.process.wait(timeout=min(0.1, left()))
                fail("syncthing %s ended at start" % self.name)
            except subprocess.TimeoutExpired:
                pass

    def rest(self, method, path, body=None, timeout=10):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.gui_port, path), data=data,
                                         method=method, headers={"X-API-Key": self.api_key,
                                                                 "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=timeout) as response:
            text = response.read().decode()
        return json.loads(text) if text.strip() else None

    def share_with(self, other):
        self.rest("POST", "/rest/config/devices", {
            "deviceID": other.device_id, "name": other.name,
            "addresses": ["tcp://127.0.0.1:%d" % other.listen_port]})
        self.rest("POST", "/rest/config/folders", {
            "id": FOLDER_ID, "label": FOLDER_ID, "path": self.folder, "type": "sendreceive",
            "rescanIntervalS": 3600, "fsWatcherEnabled": False,
            "devices": [{"deviceID": self.device_id}, {"deviceID": other.device_id}]})

    def pause(self, other, paused):
        self.rest("PATCH", "/rest/config/devices/" + other.device_id, {"paused": paused})

    def connected(self, other):
        connections = self.rest("GET", "/rest/system/connections")["connections"]
        return connections.get(other.device_id, {}).get("connected", False)

    def scan(self):
        self.rest("POST", "/rest/db/scan?folder=" + FOLDER_ID, timeout=left())

    def idle(self):
        status = self.rest("GET", "/rest/db/status?folder=" + FOLDER_ID)
        return status["state"] == "idle" and status["needTotalItems"] == 0

    def has_everything_of(self, other):
        completion = self.rest("GET", "/rest/db/completion?folder=%s&device=%s"
                               % (FOLDER_ID, self.device_id))
        return completion["completion"] == 100 and completion["needItems"] == 0

    def wait_for_events(self):
        """Returns after Syncthing reported something, or a second without news."""
        events = self.rest("GET", "/rest/events?since=%d&timeout=1" % self.last_event, timeout=5)
        if events:
            self.last_event = events[-1]["id"]

    def files(self):
        """The shared folder's files and their hashes, Syncthing's own left out."""
        out = {}
        for name in os.listdir(self.folder):
            path = os.path.join(self.folder, name)
            if os.path.isfile(path) and not name.startswith((".syncthing", "~syncthing")):
                # Syncthing keeps a conflict by renaming the file aside and then
                # its new version into place: between the two the name is gone,
                # and the next look, after the next event, sees it again.
                try:
                    with open(path, "rb") as f:
                        out[name] = hashlib.sha256(f.read()).hexdigest()
                except FileNotFoundError:
                    continue
        return out

    def conflict_copies(self):
        return sorted(n for n in self.files() if CONFLICT.match(n))

    def stop(self):
        if not self.process or self.process.poll() is not None:
            return
        try:
            self.rest("POST", "/rest/system/shutdown", timeout=5)
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()


def wait_until(what, condition, sides):
    """Waits on the instances' events until condition holds."""
    while not condition():
        if DEADLINE - time.monotonic() <= 0:
            fail("waited in vain: " + what)
        for side in sides:
            side.wait_for_events()


def in_step(a, b):
    """Both sides idle, each holding all the other has, the same files on disk."""
    return (a.idle() and b.idle() and a.has_everything_of(b) and b.has_everything_of(a)
            and a.files() == b.files())


def cli(side, args, stdin=MASTER, status=(0,)):
    run = subprocess.run([CLI, "--dir", side.folder] + args, input=stdin, capture_output=True,
                         timeout=left())
    out, err = run.stdout.decode(), run.stderr.decode()
    if run.returncode not in status:
        fail("vaultrine-cli %s on %s: status %d, not %s\n%s%s"
             % (" ".join(args), side.name, run.returncode, status, out, err))
    return out, err


def main():
    if SYNCTHING is None:
        print("syncthing is not installed: skipped")
        return 77
    work = tempfile.mkdtemp(prefix="vaultrine-sync-")
    sides = []
    try:
        a, b = Side(work, "laptop"), Side(work, "desktop")
        sides = [a, b]
        for side in sides:
            side.start()
        a.share_with(b)
        b.share_with(a)
        wait_until("the two instances to connect", lambda: a.connected(b) and b.connected(a), sides)

        cli(a, ["add", "Mail", "--username", "me", "--generate"])
        cli(a, ["add", "Bank", "--username", "alice", "--generate"])
        a.scan()
        wait_until("the store to reach the second machine", lambda: in_step(a, b), sides)

        for one, other in ((a, b), (b, a)):
            one.pause(other, True)
        wait_until("the machines to part", lambda: not a.connected(b) and not b.connected(a), sides)
        cli(a, ["add", "Laptop only", "--generate"])
        cli(b, ["add", "Desktop only", "--generate"])
        cli(b, ["edit", "Bank", "--username", "alice.b"])
        for side in sides:
            side.scan()
        for one, other in ((a, b), (b, a)):
            one.pause(other, False)

        def conflict_everywhere():
            for side in sides:
                side.scan()
            return bool(a.conflict_copies()) and in_step(a, b)

        wait_until("the conflict copy on both machines", conflict_everywhere, sides)
        copies = a.conflict_copies()
        if len(copies) != 1:
            fail("expected one conflict copy, found %s" % copies)
        copy = copies[0]

        out, _ = cli(a, ["check"], status=(3,))
        if "merge '%s'" % os.path.join(a.folder, copy) not in out:
            fail("check does not name %s:\n%s" % (copy, out))
        _, err = cli(a, ["merge", os.path.join(a.folder, copy)])
        if "has been removed" not in err:
            fail("merge kept the copy:\n" + err)
        merged, _ = cli(a, ["list"])
        sites = merged.splitlines()
        expected = {"Mail", "Bank", "Bank (other copy)", "Laptop only", "Desktop only"}
        if set(sites) != expected or len(sites) != len(expected):
            fail("the merged store holds %s, not %s" % (sites, sorted(expected)))

        a.scan()
        wait_until("the merged store to reach the second machine",
                   lambda: in_step(a, b) and not b.conflict_copies(), sides)
        there, _ = cli(b, ["list"])
        if there != merged:
            fail("the second machine holds %s, not %s" % (there.split(), merged.split()))
        # The store from before the merge, Data.txt.bak, is a finding of its own.
        out, _ = cli(b, ["check"], status=(0, 3))
        if "sync tool left" in out:
            fail("a conflict copy is still named on the second machine:\n" + out)
        print("one store on two machines: conflict copy found, merged, carried back; nothing lost")
        return 0
    except BaseException:
        for side in sides:
            log = os.path.join(side.root, "syncthing.log")
            if os.path.exists(log):
                with open(log) as f:
                    sys.stderr.write("--- syncthing %s, last lines:\n%s" % (
                        side.name, "".join(f.readlines()[-15:])))
        raise
    finally:
        for side in sides:
            side.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
