"use strict";

const status = document.getElementById("status");

async function refresh() {
  let connected = false;
  try {
    connected = (await chrome.runtime.sendMessage({ type: "status" }))?.connected === true;
  } catch {
    // The worker is starting; the next look tells.
  }
  status.textContent = connected ? "연결됨" : "연결되지 않음";
  status.className = connected ? "connected" : "disconnected";
}

refresh();
setInterval(refresh, 1000);
