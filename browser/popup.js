// SPDX-License-Identifier: MIT
// The toolbar popup: the Fill button, and after a fill the list of controls with the PAD
// field each got, the ones over their limit and the ones left as they were. Choosing
// another field for a control teaches the site's match (stored by Quillet).
// popup.html?tab=N (or ?tab=last) shows the fill of that tab, so the popup also works
// opened as a page of its own.
'use strict';

const ext = globalThis.browser || globalThis.chrome;
const $ = (id) => document.getElementById(id);

async function targetTab() {
  const asked = new URLSearchParams(location.search).get('tab');
  if (asked === 'last') return 'last';
  if (asked) return Number(asked);
  const [tab] = await ext.tabs.query({ active: true, currentWindow: true });
  return tab ? tab.id : undefined;
}

function cell(row, text, className) {
  const td = row.insertCell();
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function fieldSelect(report, entry, index) {
  const select = document.createElement('select');
  select.dataset.key = entry.key;
  select.add(new Option('(leave alone)', ''));
  for (const f of report.fields) {
    const caption = f.button ? `${f.button} (${f.id})` : f.id;
    select.add(new Option(caption, f.id, false, f.id === entry.field));
  }
  select.addEventListener('change', () => choose(report.tabId, index, select.value));
  return select;
}

function show(report) {
  $('status').textContent = '';
  const notice = $('notice');
  notice.hidden = true;
  if (!report) return;
  if (!report.ok) {
    $('status').textContent = report.error || 'Nothing was filled.';
    $('result').hidden = true;
    return;
  }
  const filledCount = report.entries.filter((e) => e.filled).length;
  $('status').textContent = `${filledCount} of ${report.entries.length} fields filled from ${report.file}`;
  if (report.notice) {
    notice.textContent = report.notice;
    notice.hidden = false;
  }
  const filled = $('filled').tBodies[0];
  const left = $('left').tBodies[0];
  const over = $('over');
  filled.replaceChildren();
  left.replaceChildren();
  over.replaceChildren();
  report.entries.forEach((entry, index) => {
    const row = (entry.field && entry.filled ? filled : left).insertRow();
    row.dataset.key = entry.key;
    cell(row, entry.shown || entry.key);
    const choice = cell(row, '');
    choice.append(fieldSelect(report, entry, index));
    if (entry.field && !entry.filled) cell(row, 'no option fits', 'empty');
    else if (entry.checked !== undefined) cell(row, entry.checked ? 'ticked' : 'cleared');
    if (entry.over) {
      const item = document.createElement('li');
      item.className = 'over';
      item.dataset.key = entry.key;
      item.textContent = `${entry.shown || entry.key}: ${entry.length} characters, ${entry.limit} allowed. `;
      if (entry.alternative) {
        const use = document.createElement('button');
        use.type = 'button';
        use.className = 'alternative';
        use.textContent = `Use ${entry.alternative}`;
        use.addEventListener('click', () => choose(report.tabId, index, entry.alternative));
        item.append(use);
      }
      over.append(item);
    }
  });
  if (!over.children.length) over.append(Object.assign(document.createElement('li'), { textContent: 'None', className: 'empty' }));
  $('result').hidden = false;
}

async function choose(tabId, index, field) {
  const answer = await ext.runtime.sendMessage({ type: 'choose', tabId, index, field });
  if (answer && answer.ok) show(answer.report);
  else $('status').textContent = (answer && answer.error) || 'The choice was not saved.';
}

async function start() {
  const tabId = await targetTab();
  $('fill').addEventListener('click', async () => {
    $('status').textContent = 'Filling…';
    show(await ext.runtime.sendMessage({ type: 'fill', tabId }));
  });
  show(await ext.runtime.sendMessage({ type: 'report', tabId }));
}

start();
