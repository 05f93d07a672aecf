// The test profile's preferences (copied as user.js).

// The extension that the system's package installed is enabled without asking
// (scopes: 1 profile, 2 user, 4 application, 8 system).
user_pref("extensions.enabledScopes", 15);
user_pref("extensions.autoDisableScopes", 0);
// Its pages get a known address: moz-extension://3b0fc1a3-6fb6-4d2e-9a53-6ad3e2b4f6a1/
user_pref("extensions.webextensions.uuids", "{\"keepassxc-browser@keepassxc.org\":\"3b0fc1a3-6fb6-4d2e-9a53-6ad3e2b4f6a1\"}");
// Packaged extensions carry no signature of the add-on store.
user_pref("xpinstall.signatures.required", false);

// Marionette takes a free port and writes it to MarionetteActivePort.
user_pref("marionette.port", 0);

// No first-run, welcome or what's-new pages, no default-browser question.
user_pref("browser.startup.page", 0);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("browser.newtabpage.enabled", false);

// No telemetry, updates or other traffic.
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("app.update.disabledForTesting", true);
user_pref("app.update.auto", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("extensions.blocklist.enabled", false);
user_pref("app.normandy.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.prefetch-next", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("services.settings.server", "http://127.0.0.1:1/");
// No name resolves, so nothing leaves the machine; the test's pages are on 127.0.0.1.
user_pref("network.dns.disabled", true);
// Firefox's own password manager stays out of the fields under test.
user_pref("signon.rememberSignons", false);
user_pref("signon.autofillForms", false);
