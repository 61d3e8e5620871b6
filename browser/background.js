// SPDX-License-Identifier: MIT
// The extension's background: asks Quillet's native messaging host for the PAD fields and
// the site's learned matches, has the page describe its controls, plans the fill
// (lib/matching.js) and has the page fill. It acts only on the user's action: the popup's
// Fill button or the extension's command; nothing runs on page load.
'use strict';

// Chromium runs this file as a service worker (one file, so the matching comes in by
// importScripts); Firefox as a background script after lib/matching.js.
if (typeof globalThis.QuilletMatching === 'undefined' && typeof importScripts === 'function')
  importScripts('lib/matching.js');

const ext = globalThis.browser || globalThis.chrome;
const HOST = 'org.example.quillet';

let tablePromise = null;
function matchingTable() {
  if (!tablePromise) {
    tablePromise = fetch(ext.runtime.getURL('matching.json'))
      .then((r) => r.json())
      .then((t) => QuilletMatching.prepareTable(t));
  }
  return tablePromise;
}

async function ask(request) {
  let reply;
  try {
    reply = await ext.runtime.sendNativeMessage(HOST, request);
  } catch (e) {
    return { ok: false, error: 'Quillet could not be reached: ' + (e && e.message || e) };
  }
  if (!reply || typeof reply !== 'object') return { ok: false, error: 'Quillet gave no answer.' };
  return reply;
}

// The session's store of the last fill of each tab, for the popup (which may open after a
// fill by the command). Firefox before 115 and old Chromium have no session store.
const store = (ext.storage && ext.storage.session) || ext.storage.local;

async function saveReport(tabId, report) {
  await store.set({ ['report:' + tabId]: report, lastTab: tabId });
}

async function loadReport(tabId) {
  tabId = await resolveTab(tabId);
  if (tabId === undefined) return null;
  return (await store.get('report:' + tabId))['report:' + tabId] || null;
}

async function inPage(tabId, func, args) {
  const [result] = await ext.scripting.executeScript({ target: { tabId }, func, args: args || [] });
  return result ? result.result : undefined;
}

// The popup opened as a page of its own may name the last filled tab ("last").
async function resolveTab(tabId) {
  return tabId === 'last' ? (await store.get('lastTab')).lastTab : tabId;
}

// Fills the tab's form; answers the report the popup shows (also stored for it).
async function fill(tabId) {
  tabId = await resolveTab(tabId);
  const report = { tabId, time: Date.now(), ok: false };
  try {
    const fields = await ask({ type: 'fields' });
    if (!fields.ok) {
      report.error = fields.error || 'Quillet has no PAD fields.';
      await saveReport(tabId, report);
      return report;
    }
    await ext.scripting.executeScript({ target: { tabId }, files: ['page.js'] });
    const page = await inPage(tabId, () => globalThis.__quilletPage.collect());
    const matches = await ask({ type: 'matches', site: page.site });
    const learned = matches.ok && matches.matches ? matches.matches : {};
    const table = await matchingTable();
    const plan = QuilletMatching.plan(page.controls, fields.fields, learned, table);
    const results = await inPage(tabId, (p) => globalThis.__quilletPage.fill(p), [plan]);
    Object.assign(report, {
      ok: true,
      site: page.site,
      file: fields.file,
      language: fields.language,
      source: fields.source,
      notice: fields.notice || (matches.ok ? '' : matches.error),
      fields: fields.fields.map((f) => ({ id: f.id, button: f.button, value: f.value })),
      entries: plan.map((entry, i) => ({
        ...entry,
        shown: page.controls[i].shown,
        kind: page.controls[i].kind,
        filled: !!(results[i] && results[i].filled),
        error: results[i] && results[i].error,
      })),
    });
  } catch (e) {
    report.error = 'The page could not be filled: ' + (e && e.message || e);
  }
  await saveReport(tabId, report);
  return report;
}

// The user chose another field for one control (or none, ""): remembered for the site by
// the host, and the control gets the new field's text now.
async function choose(tabId, index, fieldId) {
  const report = await loadReport(tabId);
  if (!report || !report.entries || !report.entries[index]) return { ok: false, error: 'Fill the page first.' };
  const entry = report.entries[index];
  const saved = await ask({ type: 'setMatch', site: report.site, control: entry.key, field: fieldId });
  if (!saved.ok) return saved;
  if (fieldId) {
    const field = report.fields.find((f) => f.id === fieldId);
    const value = QuilletMatching.valueFor(entry.kind, field ? field.value : '');
    const update = { key: entry.key, field: fieldId, how: 'learned', value };
    if (entry.option !== undefined || entry.checked !== undefined) {
      // Options and checkboxes are chosen again on the next fill.
    } else {
      try {
        await ext.scripting.executeScript({ target: { tabId: report.tabId }, files: ['page.js'] });
        const result = await inPage(report.tabId, (i, e) => globalThis.__quilletPage.fillOne(i, e), [index, update]);
        update.filled = !!(result && result.filled);
      } catch (e) {
        update.filled = false;
      }
    }
    report.entries[index] = { ...entry, ...update, over: false, alternative: null };
  } else {
    report.entries[index] = { ...entry, field: null, how: 'learned' };
  }
  await saveReport(report.tabId, report);
  return { ok: true, report };
}

ext.commands.onCommand.addListener(async (command, tab) => {
  if (command !== 'fill-form') return;
  if (!tab) [tab] = await ext.tabs.query({ active: true, currentWindow: true });
  if (tab) await fill(tab.id);
});

ext.runtime.onMessage.addListener((message, sender, respond) => {
  let work;
  if (message.type === 'fill') work = fill(message.tabId);
  else if (message.type === 'report') work = loadReport(message.tabId);
  else if (message.type === 'choose') work = choose(message.tabId, message.index, message.field);
  else return false;
  work.then(respond, (e) => respond({ ok: false, error: String(e && e.message || e) }));
  return true;
});
