"""The browser's side of the filling test, one step per call, each over a
Marionette session of its own (the shell script answers the window's questions
between the steps):

  drive.py PORT configure UUID   sets the extension up on its settings page and
                                 presses its Connect button (returns at once)
  drive.py PORT connected UUID   waits until the extension holds a connection
  drive.py PORT open URL         opens URL in a new tab and waits until the
                                 extension has looked at its fields
  drive.py PORT filled URL       waits until the fields of URL's tab hold
                                 $EXPECT_USER and $EXPECT_PASSWORD
  drive.py PORT empty URL        checks that the fields of URL's tab are empty

The expected values come from the environment: a password never goes on a
command line."""

import os
import sys
import time

from marionette import Marionette

# A bound on every wait; the test as a whole is bounded by CTest.
WAIT_SECONDS = 30


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f"waited {WAIT_SECONDS} s for {what}")
        time.sleep(0.1)


def open_extension_page(m, uuid, page):
    """Web content may not navigate to an extension's page, so the browser's
    own window opens it, as a click in its menus would."""
    url = f"moz-extension://{uuid}/{page}"
    m.command("Marionette:SetContext", value="chrome")
    m.execute("openTrustedLinkIn(arguments[0], 'current')", url)
    m.command("Marionette:SetContext", value="content")
    wait_for(f"{url} to load",
             lambda: m.execute("return document.readyState == 'complete' && location.href") == url)


def extension_message(m, action):
    """What the extension's own pages send its background: the reply, or None
    when the handler failed."""
    return m.execute("return browser.runtime.sendMessage({action: arguments[0]}).catch(() => null)",
                     action)


def configure(m, uuid):
    open_extension_page(m, uuid, "options/options.html")
    # The settings page loads its settings before it wires its check boxes.
    wait_for("the settings page", lambda: m.execute("return typeof options.settings == 'object'"))
    # A single matching entry fills the page at once, with no menu to pick from.
    single = m.find("#autoFillSingleEntry")
    if not m.property(single, "checked"):
        m.click(single)
    wait_for("the setting to be stored", lambda: m.execute(
        "return browser.storage.local.get('settings').then(s => s.settings.autoFillSingleEntry)"))
    # As the popup's Reconnect button does: the host may have come up after
    # the extension's first try at start.
    extension_message(m, "reconnect")
    if not extension_message(m, "is_connected"):
        fail("the extension did not reach the native host")
    m.click(m.find("a[href='#connected-databases']"))
    m.click(m.find("#connect-button"))


def connected(m, uuid):
    open_extension_page(m, uuid, "options/options.html")
    keys = wait_for("the connection to be stored",
                    lambda: extension_message(m, "load_keyring"))
    if len(keys) != 1:
        fail(f"the extension holds {len(keys)} connections, not 1")


def open_page(m, url):
    m.new_tab()
    m.navigate(url)
    # The extension marks a login form it has seen with an icon of its own,
    # appended to the page's body just before it asks for the page's logins.
    wait_for(f"the extension to look at {url}",
             lambda: m.execute("return document.body.children.length > 1"))


def switch_to_page(m, url):
    """Tabs are found by their address: a tab's handle lasts one session only."""
    for handle in m.command("WebDriver:GetWindowHandles"):
        m.switch_to(handle)
        if m.execute("return location.href") == url:
            return
    fail(f"no tab shows {url}")


def fields(m):
    return (m.property(m.find("#username"), "value"), m.property(m.find("#password"), "value"))


def filled(m, url):
    switch_to_page(m, url)
    expected = (os.environ["EXPECT_USER"], os.environ["EXPECT_PASSWORD"])
    deadline = time.monotonic() + WAIT_SECONDS
    while (found := fields(m)) != expected:
        if time.monotonic() > deadline:
            wrong = [name for name, a, b in zip(("user name", "password"), found, expected) if a != b]
            # Says which field differs, never what it holds: it may be a password.
            fail(f"the page's {' and '.join(wrong)} did not get the entry's value")
        time.sleep(0.1)


def empty(m, url):
    switch_to_page(m, url)
    if fields(m) != ("", ""):
        fail("the copy of the page on another port was filled")


STEPS = {"configure": configure, "connected": connected, "open": open_page,
         "filled": filled, "empty": empty}


def main():
    port, step, argument = sys.argv[1:4]
    m = Marionette(int(port))
    m.start_session()
    try:
        STEPS[step](m, argument)
    finally:
        m.close()


if __name__ == "__main__":
    main()
