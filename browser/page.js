// SPDX-License-Identifier: MIT
// Injected into the page only when the user asks for a fill (the toolbar popup's Fill
// button or the extension's command): it describes the page's form controls and fills them
// as typing would. What goes where is decided elsewhere (lib/matching.js). Injecting it
// twice is harmless: the second time it keeps the first one's controls.
'use strict';

(() => {
  if (globalThis.__quilletPage) return;

  const SKIPPED_TYPES = new Set([
    'hidden', 'submit', 'button', 'reset', 'image', 'file', 'password', 'search', 'color', 'range',
  ]);
  const MAX_TEXT = 200;
  // Filled controls wear this until edited; a value too long for its control the warning one.
  const QUIET_OUTLINE = '2px solid rgba(46, 125, 50, 0.55)';
  const OVER_OUTLINE = '2px dashed rgba(198, 40, 40, 0.9)';

  let elements = [];

  const clean = (text) => String(text || '').replace(/\s+/g, ' ').trim().slice(0, MAX_TEXT);

  // A node's text without the text of controls inside it (a label that wraps its select
  // would otherwise carry every option's text).
  function ownText(node) {
    if (!node) return '';
    const copy = node.cloneNode(true);
    for (const c of copy.querySelectorAll('select, input, textarea, option, script, style'))
      c.remove();
    return clean(copy.textContent);
  }

  function byIds(ids) {
    return clean(String(ids || '').split(/\s+/)
      .map((id) => ownText(document.getElementById(id))).join(' '));
  }

  function isControl(node) {
    return node && node.matches &&
      node.matches('input, select, textarea, button, [contenteditable=""], [contenteditable="true"]');
  }

  function labelOf(el) {
    const labelled = el.getAttribute('aria-labelledby');
    if (labelled) return byIds(labelled);
    if (el.labels && el.labels.length) return clean([...el.labels].map(ownText).join(' '));
    return '';
  }

  // Text just before the control: a sibling, or the cell or block before its parent (label
  // and control in two table cells or two divs).
  function nearbyText(el) {
    for (let node = el, depth = 0; node && depth < 3; node = node.parentElement, depth++) {
      let prev = node.previousSibling;
      while (prev) {
        if (prev.nodeType === Node.TEXT_NODE && prev.textContent.trim()) return clean(prev.textContent);
        if (prev.nodeType === Node.ELEMENT_NODE) {
          if (isControl(prev) || prev.querySelector('input, select, textarea')) break;
          const text = ownText(prev);
          if (text) return text;
        }
        prev = prev.previousSibling;
      }
    }
    return '';
  }

  function visible(el) {
    if (el.disabled || el.readOnly) return false;
    const style = getComputedStyle(el);
    if (style.display === 'none' || style.visibility === 'hidden') return false;
    return el.getClientRects().length > 0;
  }

  function textsOf(el) {
    const fieldset = el.closest('fieldset');
    const legend = fieldset && fieldset.querySelector('legend');
    return {
      label: labelOf(el),
      aria: clean(el.getAttribute('aria-label')),
      placeholder: clean(el.getAttribute('placeholder')),
      legend: legend ? ownText(legend) : '',
      name: clean(el.getAttribute('name')),
      id: clean(el.id),
      nearby: nearbyText(el),
    };
  }

  // The key the host stores a learned match under: the name, else the id, else the label.
  function keyOf(el, texts) {
    const key = texts.name || texts.id ||
      'label:' + (texts.label || texts.aria || texts.placeholder || texts.nearby);
    return key.slice(0, MAX_TEXT);
  }

  function kindOf(el) {
    if (el.isContentEditable && !(el instanceof HTMLInputElement) &&
        !(el instanceof HTMLTextAreaElement)) return 'rich';
    if (el instanceof HTMLTextAreaElement) return 'textarea';
    if (el instanceof HTMLSelectElement) return 'select';
    const type = (el.getAttribute('type') || 'text').toLowerCase();
    if (type === 'radio' || type === 'checkbox' || type === 'date') return type;
    return 'text';
  }

  // Describes the page's form controls: [{key, kind, texts, maxLength, options, shown}].
  // A radio group is one control (its options the buttons); a contenteditable inside
  // another one is part of it.
  function collect() {
    elements = [];
    const controls = [];
    const groups = new Map();
    const all = document.querySelectorAll(
      'input, textarea, select, [contenteditable=""], [contenteditable="true"]');
    const names = new Map();
    for (const el of all) {
      if (el instanceof HTMLInputElement && el.name)
        names.set(el.name, (names.get(el.name) || 0) + 1);
    }
    for (const el of all) {
      if (el instanceof HTMLInputElement && SKIPPED_TYPES.has(el.type)) continue;
      if (el.parentElement && el.parentElement.closest('[contenteditable=""], [contenteditable="true"]'))
        continue;
      if (!visible(el)) continue;
      const kind = kindOf(el);
      const texts = textsOf(el);
      if (kind === 'radio') {
        const name = el.name || el.id;
        const option = { text: labelOf(el) || nearbyText(el) || el.value, value: el.value };
        if (groups.has(name)) {
          const g = groups.get(name);
          g.control.options.push(option);
          g.elements.push(el);
          continue;
        }
        const group = el.closest('[role=radiogroup]');
        const groupTexts = {
          ...texts,
          label: group ? byIds(group.getAttribute('aria-labelledby')) : '',
          aria: group ? clean(group.getAttribute('aria-label')) : '',
          nearby: nearbyText(group || el.closest('div, p, td, li') || el),
        };
        const control = { key: keyOf(el, groupTexts), kind, texts: groupTexts, options: [option] };
        control.shown = groupTexts.legend || groupTexts.label || groupTexts.aria ||
          groupTexts.nearby || control.key;
        const g = { control, elements: [el] };
        groups.set(name, g);
        controls.push(control);
        elements.push(g.elements);
        continue;
      }
      let key = keyOf(el, texts);
      // Checkboxes of one list often share a name ("os[]"): each is its own control.
      if (kind === 'checkbox' && texts.name && names.get(texts.name) > 1)
        key = (texts.name + '=' + el.value).slice(0, MAX_TEXT);
      const control = { key, kind, texts };
      if (el.maxLength > 0) control.maxLength = el.maxLength;
      if (kind === 'select')
        control.options = [...el.options].map((o) => ({ text: clean(o.text), value: o.value, disabled: o.disabled }));
      control.shown = texts.label || texts.aria || texts.placeholder || texts.nearby || key;
      controls.push(control);
      elements.push(el);
    }
    return { site: location.hostname.toLowerCase(), url: location.href, controls };
  }

  function fire(el, type) {
    const event = type === 'input'
      ? new InputEvent('input', { bubbles: true, inputType: 'insertReplacementText' })
      : new Event(type, { bubbles: true });
    el.dispatchEvent(event);
  }

  // Sets a value the way typing does: through the element's own prototype setter (so a
  // framework that wraps the instance's value property sees a change), then input and change.
  function setValue(el, value) {
    const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype
      : el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    const setter = Object.getOwnPropertyDescriptor(proto, 'value').set;
    el.focus();
    setter.call(el, value);
    fire(el, 'input');
    fire(el, 'change');
  }

  // Rich text gets its text as an edit, so the editor's own undo and state follow.
  function setRichText(el, value) {
    el.focus();
    const range = document.createRange();
    range.selectNodeContents(el);
    const selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    if (value === '') {
      document.execCommand('delete', false);
      return;
    }
    // Each line break as one (Shift+Enter): inserted whole, Chromium would make paragraphs
    // of the lines, and a page reading innerText would get an empty line as two.
    const lines = value.split(/\r\n|\r|\n/);
    let done = true;
    lines.forEach((line, i) => {
      if (i > 0) done = document.execCommand('insertLineBreak', false) && done;
      if (line) done = document.execCommand('insertText', false, line) && done;
    });
    if (!done) {
      el.textContent = value;
      fire(el, 'input');
    }
  }

  // A checkbox or radio button changes as a click changes it, events and all.
  function setChecked(el, checked) {
    if (el.checked !== checked) el.click();
  }

  function mark(el, outline) {
    if (!el.__quilletOutline) {
      el.__quilletOutline = { outline: el.style.outline };
      // The mark goes with the user's first edit (ours are done by then).
      const unmark = (event) => {
        if (!event.isTrusted) return;
        el.style.outline = el.__quilletOutline.outline;
        delete el.__quilletOutline;
        el.removeEventListener('input', unmark);
        el.removeEventListener('change', unmark);
      };
      el.addEventListener('input', unmark);
      el.addEventListener('change', unmark);
    }
    el.style.outline = outline;
  }

  // Fills the controls of the last collect() by the plan's entries (same order). Answers one
  // {filled, error} per entry.
  function fill(entries) {
    const active = document.activeElement;
    const results = entries.map((entry, index) => {
      const target = elements[index];
      if (!target || !entry || !entry.field) return { filled: false };
      try {
        if (Array.isArray(target)) {
          if (!(entry.option >= 0)) return { filled: false };
          setChecked(target[entry.option], true);
          mark(target[entry.option], QUIET_OUTLINE);
          return { filled: true };
        }
        if (entry.checked !== undefined) {
          setChecked(target, entry.checked);
          mark(target, QUIET_OUTLINE);
          return { filled: true };
        }
        if (target instanceof HTMLSelectElement) {
          if (!(entry.option >= 0)) return { filled: false };
          setValue(target, target.options[entry.option].value);
        } else if (entry.value === undefined) {
          return { filled: false };
        } else if (!(target instanceof HTMLInputElement) && !(target instanceof HTMLTextAreaElement)) {
          setRichText(target, entry.value);
        } else {
          setValue(target, entry.value);
        }
        mark(target, entry.over ? OVER_OUTLINE : QUIET_OUTLINE);
        return { filled: true };
      } catch (e) {
        return { filled: false, error: String(e && e.message || e) };
      }
    });
    // The focus goes back where the user left it (filling focused each control in turn).
    if (active && active !== document.body && active.focus) active.focus();
    else if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    return results;
  }

  // Fills one control of the last collect() with a text (the popup's choice of another field).
  function fillOne(index, entry) {
    const list = new Array(elements.length).fill(null);
    list[index] = entry;
    return fill(list)[index];
  }

  globalThis.__quilletPage = { collect, fill, fillOne };
})();
