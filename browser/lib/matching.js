// SPDX-License-Identifier: MIT
// Which PAD field goes into which form control, with no DOM: the page's script describes its
// controls as plain objects, this decides, and the page's script fills. Node's test runner
// loads the same file (module.exports); the background loads it as a script (globalThis).
'use strict';

(function (root) {
  // The description fields by their nominal length, shortest first.
  const DESCRIPTIONS = [
    ['Char_Desc_45', 45],
    ['Char_Desc_80', 80],
    ['Char_Desc_250', 250],
    ['Char_Desc_450', 450],
    ['Char_Desc_2000', 2000],
  ];
  const DESCRIPTION_IDS = new Set(DESCRIPTIONS.map((d) => d[0]));

  // A label, name or option folded so that spellings of one word compare equal: lower case,
  // umlauts as German writes them in ASCII (ä ae, ß ss: "Größe" and name="groesse" agree),
  // no other accents, words split at punctuation, camelCase and between letters and digits
  // ("progName" and "prog_name" both give "prog name", "desc45" gives "desc 45").
  function fold(text) {
    if (text === null || text === undefined) return '';
    return String(text)
      .replace(/([a-zäöü])([A-ZÄÖÜ])/g, '$1 $2')
      .toLowerCase()
      .replace(/ß/g, 'ss')
      .replace(/ä/g, 'ae')
      .replace(/ö/g, 'oe')
      .replace(/ü/g, 'ue')
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .replace(/([a-z])([0-9])/g, '$1 $2')
      .replace(/([0-9])([a-z])/g, '$1 $2')
      .replace(/[^a-z0-9]+/g, ' ')
      .trim();
  }

  // Whether the folded phrase occurs in the folded text as whole words.
  function hasPhrase(foldedText, foldedPhrase) {
    if (!foldedPhrase || !foldedText) return false;
    return (' ' + foldedText + ' ').includes(' ' + foldedPhrase + ' ');
  }

  // The length a browser's maxlength counts: UTF-16 code units, a CR LF pair (or a lone CR)
  // as one line break, as a textarea's value holds it.
  function formLength(text) {
    return String(text ?? '').replace(/\r\n?/g, '\n').length;
  }

  // The table with every phrase folded once.
  function prepareTable(table) {
    const fields = {};
    for (const [id, langs] of Object.entries(table.fields)) {
      const phrases = new Set();
      for (const list of Object.values(langs)) for (const p of list) phrases.add(fold(p));
      phrases.delete('');
      fields[id] = [...phrases];
    }
    const values = {};
    for (const [id, map] of Object.entries(table.values || {})) {
      values[id] = {};
      for (const [value, list] of Object.entries(map))
        values[id][fold(value)] = [fold(value), ...list.map(fold)];
    }
    const os = {};
    for (const [key, list] of Object.entries(table.os || {}))
      os[key] = [fold(key), ...list.map(fold)];
    return { sources: table.sources, fields, values, os, prepared: true };
  }

  function prepared(table) {
    return table.prepared ? table : prepareTable(table);
  }

  // The PAD field a control's texts name, or null. A control's texts are
  // {label, aria, placeholder, legend, name, id, nearby}. The strongest source decides;
  // within it the longest phrase ("company name" over "name"), a text that is the phrase
  // itself before one that only holds it.
  function matchField(texts, table) {
    const t = prepared(table);
    let best = null;
    for (const [source, weight] of Object.entries(t.sources)) {
      const text = fold(texts[source]);
      if (!text) continue;
      for (const [id, phrases] of Object.entries(t.fields)) {
        for (const phrase of phrases) {
          if (!hasPhrase(text, phrase)) continue;
          const score = weight * 10000 + phrase.length * 10 + (text === phrase ? 5 : 0);
          if (!best || score > best.score) best = { id, score };
        }
      }
    }
    return best ? best.id : null;
  }

  // How well an option's text names a value: 0 for not at all.
  function optionScore(optionText, value, synonyms) {
    const o = fold(optionText);
    if (!o) return 0;
    let score = 0;
    const candidates = [fold(value), ...(synonyms || [])];
    candidates.forEach((c, rank) => {
      if (!c) return;
      // The value itself counts more than its synonyms, earlier synonyms more than later.
      const bonus = rank === 0 ? 3 : 1;
      if (o === c) score = Math.max(score, 1000 * bonus);
      else if (hasPhrase(o, c)) score = Math.max(score, (500 + c.length) * bonus - o.length);
      else if (hasPhrase(c, o)) score = Math.max(score, (300 + o.length) * bonus);
    });
    if (score) return score;
    // Shared words, for category paths ("Utilities::File & Disk Management" against
    // "File Management").
    const words = new Set(fold(value).split(' ').filter((w) => w.length > 1));
    const shared = o.split(' ').filter((w) => words.has(w)).length;
    return shared ? (100 * shared) / (o.split(' ').length + words.size) : 0;
  }

  // The index of the option that best names the PAD value of field, or -1. options are
  // [{text, value}]; an option with an empty value (a "please choose" one) is never taken.
  // A category "Main::Sub" prefers an option naming both, then the sub-category.
  function chooseOption(options, fieldId, value, table) {
    const t = prepared(table);
    if (!value || !options || !options.length) return -1;
    const synonyms = (t.values[fieldId] || {})[fold(value)] || [];
    const parts = fieldId === 'Program_Category_Class' ? String(value).split('::') : [];
    let best = -1;
    let bestScore = 0;
    options.forEach((option, index) => {
      if (option.value === '' || option.disabled) return;
      let score = Math.max(
        optionScore(option.text, value, synonyms),
        optionScore(option.value, value, synonyms) * 0.9
      );
      if (parts.length > 1) {
        const sub = parts[parts.length - 1];
        score = Math.max(score, optionScore(option.text, sub, []) * 0.8);
      }
      if (score > bestScore) {
        best = index;
        bestScore = score;
      }
    });
    return best;
  }

  // The operating systems of the table that a PAD OS list ("Win8 x32,Linux") names.
  function osNamed(list, table) {
    const t = prepared(table);
    const named = new Set();
    for (const entry of String(list || '').split(',')) {
      const e = fold(entry);
      for (const [key, phrases] of Object.entries(t.os))
        if (phrases.some((p) => hasPhrase(e, p))) named.add(key);
    }
    return named;
  }

  // The operating system a checkbox's label names, or null: the longest phrase wins, so
  // that "Mac OS X" is not taken for "OS X" and "Windows 10" is not "Windows".
  function osOfLabel(label, table) {
    const t = prepared(table);
    const l = fold(label);
    let best = null;
    for (const [key, phrases] of Object.entries(t.os))
      for (const p of phrases)
        if (hasPhrase(l, p) && (!best || p.length > best.length)) best = { key, length: p.length };
    return best ? best.key : null;
  }

  // Which description a control gets. With a maxlength, the longest description whose
  // nominal length fits it (a form that allows 250 gets Char_Desc_250), else the shortest;
  // without one, the field its label named. Its text may still be longer than the control
  // allows (PAD files break their own limits): then it is over, and the alternative is the
  // longest shorter description whose text fits, or null.
  function chooseDescription(maxLength, labelField, values) {
    const has = (id) => values[id] !== undefined && values[id] !== null && values[id] !== '';
    let field = labelField;
    if (maxLength > 0) {
      const fitting = DESCRIPTIONS.filter(([id, n]) => n <= maxLength && has(id));
      if (fitting.length) field = fitting[fitting.length - 1][0];
      else if (!has(field) || !fitsIn(values[field], maxLength)) {
        const shortest = DESCRIPTIONS.find(([id]) => has(id));
        field = shortest ? shortest[0] : labelField;
      }
    }
    if (!has(field)) {
      // The named one is empty in this PAD file: the next longer one that is not, else any.
      const index = DESCRIPTIONS.findIndex(([id]) => id === field);
      const next = DESCRIPTIONS.slice(index + 1).find(([id]) => has(id)) ||
        [...DESCRIPTIONS].reverse().find(([id]) => has(id));
      if (next) field = next[0];
    }
    const over = maxLength > 0 && has(field) && !fitsIn(values[field], maxLength);
    let alternative = null;
    if (over) {
      const index = DESCRIPTIONS.findIndex(([id]) => id === field);
      const shorter = DESCRIPTIONS.slice(0, index)
        .reverse()
        .find(([id]) => has(id) && fitsIn(values[id], maxLength));
      alternative = shorter ? shorter[0] : null;
    }
    return { field, over, alternative };
  }

  function fitsIn(text, maxLength) {
    return !(maxLength > 0) || formLength(text) <= maxLength;
  }

  // A PAD release date as the Date button gives it (month/day/year) in the form an
  // <input type=date> takes (yyyy-mm-dd); "" when it is no such date.
  function isoDate(text) {
    const m = /^\s*(\d{1,2})\/(\d{1,2})\/(\d{4})\s*$/.exec(String(text || ''));
    if (!m) return '';
    return `${m[3]}-${m[1].padStart(2, '0')}-${m[2].padStart(2, '0')}`;
  }

  // A PAD field's text as a form control of the given kind holds it: a one-line input keeps
  // no line breaks (the browser would drop them silently), so they become spaces.
  function valueFor(kind, text) {
    if (kind === 'date') return isoDate(text);
    if (kind === 'text') return String(text).replace(/\r\n?|\n/g, ' ');
    return String(text);
  }

  // The fill plan for a page's controls. controls: [{key, kind ('text' | 'textarea' |
  // 'rich' | 'date' | 'select' | 'radio' | 'checkbox'), texts, maxLength, options}];
  // fields: the host's field list; learned: {controlKey: fieldId} for this site, "" meaning
  // "leave alone". Answers one entry per control, in order: {key, field (or null), how
  // ('learned' | 'label' | 'length' | 'options' | 'os'), and what to do: value (text),
  // option (index), checked (bool); over, limit and alternative for a value longer than
  // the control allows}. Controls with no field get field null and nothing to do.
  function plan(controls, fields, learned, table) {
    const t = prepared(table);
    const byId = new Map(fields.map((f) => [f.id, f]));
    const values = {};
    for (const f of fields) values[f.id] = f.value;
    const os = osNamed(values.Program_OS_Support, t);
    return controls.map((c) => planOne(c, byId, values, learned || {}, os, t));
  }

  function planOne(c, byId, values, learned, os, t) {
    const entry = { key: c.key, field: null, how: null };
    if (Object.prototype.hasOwnProperty.call(learned, c.key)) {
      const id = learned[c.key];
      if (!id || !byId.has(id)) return { ...entry, how: 'learned' };
      return act(c, { ...entry, field: id, how: 'learned' }, byId, values, t, false);
    }
    if (c.kind === 'checkbox') {
      const name = osOfLabel(c.texts.label || c.texts.aria || c.texts.nearby, t);
      if (!name || !byId.has('Program_OS_Support')) return entry;
      return { ...entry, field: 'Program_OS_Support', how: 'os', checked: os.has(name) };
    }
    let id = matchField(c.texts, t);
    let how = 'label';
    if (!id && (c.kind === 'select' || c.kind === 'radio')) {
      // A group whose label names nothing but whose options are licence kinds.
      const known = Object.values(t.values.Program_Type || {}).flat();
      const hits = (c.options || []).filter((o) => known.includes(fold(o.text))).length;
      if (hits >= 2) {
        id = 'Program_Type';
        how = 'options';
      }
    }
    if (!id || !byId.has(id)) return entry;
    return act(c, { ...entry, field: id, how }, byId, values, t, true);
  }

  function act(c, entry, byId, values, t, mayPickDescription) {
    let id = entry.field;
    if (c.kind === 'checkbox') {
      const name = osOfLabel(c.texts.label || c.texts.aria || c.texts.nearby, t);
      return { ...entry, checked: name ? osNamed(values[id], t).has(name) : false };
    }
    if (c.kind === 'select' || c.kind === 'radio') {
      const option = chooseOption(c.options, id, values[id], t);
      return option < 0 ? { ...entry, option: -1, missing: true } : { ...entry, option };
    }
    let alternative = null;
    if (DESCRIPTION_IDS.has(id) && mayPickDescription) {
      const choice = chooseDescription(c.maxLength, id, values);
      if (choice.field !== id) entry.how = c.maxLength > 0 ? 'length' : entry.how;
      id = choice.field;
      alternative = choice.alternative;
    }
    const value = valueFor(c.kind, values[id] ?? '');
    const over = c.maxLength > 0 && formLength(value) > c.maxLength;
    const out = { ...entry, field: id, value };
    if (over) Object.assign(out, { over: true, limit: c.maxLength, length: formLength(value), alternative });
    return out;
  }

  const api = {
    fold,
    formLength,
    prepareTable,
    matchField,
    chooseOption,
    osNamed,
    osOfLabel,
    chooseDescription,
    isoDate,
    valueFor,
    plan,
    DESCRIPTIONS,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.QuilletMatching = api;
})(globalThis);
