// Reports the browser's tracking events to tavik-app through its native
// host, one BrowserEvent per message; obeys the host's reload command.
"use strict";

const HOST = "com.tavik_app.host";
// The program's default idle threshold.
const IDLE_SECONDS = 180;
const RETRY_FIRST_MS = 1000;
const RETRY_MAX_MS = 30000;

let port = null;
let hostReady = false;
let retryMs = RETRY_FIRST_MS;
let retryTimer = null;

function connect() {
  if (port) return;
  clearTimeout(retryTimer);
  retryTimer = null;
  port = chrome.runtime.connectNative(HOST);
  port.onMessage.addListener(onHostMessage);
  port.onDisconnect.addListener(() => {
    void chrome.runtime.lastError; // read, so it is not reported as unchecked
    port = null;
    hostReady = false;
    retryTimer = setTimeout(connect, retryMs);
    retryMs = Math.min(retryMs * 2, RETRY_MAX_MS);
  });
}

function onHostMessage(message) {
  if (message?.type === "hostReady") {
    hostReady = true;
    retryMs = RETRY_FIRST_MS;
    // A new host (after a reload, say): the one before ended the page and
    // the focus with it, so the focused window is told again first.
    reportFocusedWindow();
    report("heartbeat", activeTab());
  } else if (message?.type === "reload") {
    chrome.runtime.reload();
  }
}

function send(event) {
  connect();
  try {
    port.postMessage(event);
  } catch {
    // The port went meanwhile; the next event reconnects.
  }
}

function makeEvent(type, timestamp, tab) {
  const event = { type, timestamp };
  if (tab) {
    if (tab.url) event.url = tab.url;
    if (tab.title) event.title = tab.title;
    if (Number.isInteger(tab.id) && tab.id >= 0) event.tabId = tab.id;
    if (Number.isInteger(tab.windowId) && tab.windowId >= 0) event.windowId = tab.windowId;
  }
  return event;
}

// What a report's look-up gives when it turns out there is nothing to report.
const NOTHING = Symbol("nothing");

// Reports go out in the order the browser gave the events, each with the
// time it came, even when looking up its tab takes a moment.
let reported = Promise.resolve();
function report(type, tab) {
  const timestamp = new Date().toISOString();
  const details = Promise.resolve(tab).catch(() => null);
  reported = reported
    .then(async () => {
      const found = await details;
      if (found === NOTHING) return;
      // A sign of life is about a page or nothing.
      if (type === "heartbeat" && !found?.url) return;
      send(makeEvent(type, timestamp, found));
    })
    .catch(() => {});
}

// Focus gained, when one of this browser's windows has it.
function reportFocusedWindow() {
  const focused = chrome.windows
    .getLastFocused()
    .then((window) =>
      window?.focused
        ? activeTab({ active: true, windowId: window.id }).then((found) => found ?? { windowId: window.id })
        : NOTHING,
    )
    .catch(() => NOTHING);
  report("windowFocusChanged", focused);
}

function activeTab(query = { active: true, lastFocusedWindow: true }) {
  return chrome.tabs.query(query).then(([tab]) => tab ?? null);
}

chrome.tabs.onActivated.addListener(({ tabId, windowId }) => {
  report("tabActivated", chrome.tabs.get(tabId).catch(() => ({ id: tabId, windowId })));
});

chrome.tabs.onUpdated.addListener((tabId, change, tab) => {
  if (change.status === "complete" && tab.active) report("tabUpdated", tab);
});

chrome.windows.onFocusChanged.addListener((windowId) => {
  if (windowId === chrome.windows.WINDOW_ID_NONE) {
    report("windowFocusLost");
    return;
  }
  const tab = activeTab({ active: true, windowId });
  report("windowFocusChanged", tab.then((found) => found ?? { windowId }));
  // The page that focus left was ended; this opens it again.
  report("heartbeat", tab);
});

chrome.idle.setDetectionInterval(IDLE_SECONDS);
chrome.idle.onStateChanged.addListener((state) => {
  if (state === "active") {
    report("userActive");
    report("heartbeat", activeTab());
  } else {
    report("userIdle"); // "idle" or "locked"
  }
});

// The periodic sign of life; it also wakes a worker the browser stopped.
chrome.alarms.create("heartbeat", { periodInMinutes: 1 });
chrome.alarms.onAlarm.addListener((alarm) => {
  if (alarm.name === "heartbeat") report("heartbeat", activeTab());
});

// The popup asks whether the host runs.
chrome.runtime.onMessage.addListener((message, sender, reply) => {
  if (sender.id !== chrome.runtime.id || message?.type !== "status") return;
  connect();
  reply({ connected: hostReady });
});

connect();
