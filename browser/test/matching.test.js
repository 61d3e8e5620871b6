// SPDX-License-Identifier: MIT
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const M = require('../lib/matching.js');

const table = M.prepareTable(
  JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'matching.json'), 'utf8')));

// Labels as catalogue forms write them, in English and German, and the field each names.
const LABELS = [
  ['Program name', 'Program_Name'],
  ['Software title:', 'Program_Name'],
  ['Name', 'Program_Name'],
  ['Programmname', 'Program_Name'],
  ['Titel *', 'Program_Name'],
  ['Company name', 'Company_Name'],
  ['Publisher', 'Company_Name'],
  ['Firma', 'Company_Name'],
  ['Hersteller / Entwickler', 'Company_Name'],
  ['E-mail', 'Author_Email'],
  ['Contact e-mail address', 'Author_Email'],
  ['E-Mail-Adresse', 'Author_Email'],
  ['Company website', 'Company_WebSite_URL'],
  ['Homepage', 'Company_WebSite_URL'],
  ['Webseite', 'Company_WebSite_URL'],
  ['Version', 'Program_Version'],
  ['Versionsnummer', 'Program_Version'],
  ['Release date', 'Program_Release'],
  ['Veröffentlichungsdatum', 'Program_Release'],
  ['Short description', 'Char_Desc_80'],
  ['Kurzbeschreibung', 'Char_Desc_80'],
  ['Description', 'Char_Desc_2000'],
  ['Ausführliche Beschreibung', 'Char_Desc_2000'],
  ['Beschreibung', 'Char_Desc_2000'],
  ['Keywords (comma separated)', 'Keywords'],
  ['Schlüsselwörter', 'Keywords'],
  ['Product page URL', 'Application_Info_URL'],
  ['PAD file URL', 'Application_XML_File_URL'],
  ['Adresse der PAD-Datei', 'Application_XML_File_URL'],
  ['Screenshot URL', 'Application_Screenshot_URL'],
  ['Bildschirmfoto', 'Application_Screenshot_URL'],
  ['Icon URL', 'Application_Icon_URL'],
  ['Download URL', 'Primary_Download_URL'],
  ['Download-Link', 'Primary_Download_URL'],
  ['Mirror', 'Secondary_Download_URL'],
  ['Alternativer Download', 'Secondary_Download_URL'],
  ['File size (bytes)', 'File_Size_Bytes'],
  ['File size (KB)', 'File_Size_K'],
  ['Dateigröße (MB)', 'File_Size_MB'],
  ['Dateigröße', 'File_Size_Bytes'],
  ['System requirements', 'Program_System_Requirements'],
  ['Systemanforderungen', 'Program_System_Requirements'],
  ['Operating system', 'Program_OS_Support'],
  ['Betriebssystem', 'Program_OS_Support'],
  ['Category', 'Program_Category_Class'],
  ['Kategorie', 'Program_Category_Class'],
  ['License type', 'Program_Type'],
  ['Lizenz', 'Program_Type'],
  ['Price (USD)', 'Program_Cost_Dollars'],
  ['Preis', 'Program_Cost_Dollars'],
  ['I agree to the terms', null],
  ['Captcha', null],
  ['Hostname', null],
];

test('a label names its PAD field (EN and DE)', async (t) => {
  for (const [label, field] of LABELS) {
    await t.test(label, () => assert.equal(M.matchField({ label }, table), field));
  }
});

test('names and ids are split like words', () => {
  assert.equal(M.matchField({ name: 'progName' }, table), 'Program_Name');
  assert.equal(M.matchField({ name: 'company_url' }, table), 'Company_WebSite_URL');
  assert.equal(M.matchField({ id: 'desc45' }, table), 'Char_Desc_45');
  assert.equal(M.matchField({ name: 'dl-mirror' }, table), 'Secondary_Download_URL');
  // German names in ASCII spell umlauts out.
  assert.equal(M.matchField({ name: 'schluesselwoerter' }, table), 'Keywords');
  assert.equal(M.matchField({ id: 'dateigroesse_mb' }, table), 'File_Size_MB');
  assert.equal(M.matchField({ name: 'datumVeröffentlichung', label: 'Grösse' }, table),
    'File_Size_Bytes');
});

test('fold', () => {
  assert.equal(M.fold('Programm-Übersicht: Été'), 'programm uebersicht ete');
  assert.equal(M.fold('Straße'), 'strasse');
  assert.equal(M.fold('fileSizeMB'), 'file size mb');
  assert.equal(M.fold('  '), '');
  assert.equal(M.fold(null), '');
});

test('a label outweighs a name that says something else', () => {
  assert.equal(M.matchField({ label: 'Publisher', name: 'title' }, table), 'Company_Name');
  assert.equal(M.matchField({ placeholder: 'Kategorie', nearby: 'Version' }, table),
    'Program_Category_Class');
});

test('formLength counts UTF-16 units and a CR LF once', async (t) => {
  const rows = [
    ['', 0],
    ['abc', 3],
    ['Été', 3],
    ['a\r\nb', 3],
    ['a\rb', 3],
    ['a\nb', 3],
    ['\u{1F600}', 2],
    ['x\r\n\r\ny', 4],
  ];
  for (const [text, n] of rows)
    await t.test(JSON.stringify(text), () => assert.equal(M.formLength(text), n));
});

const CATEGORY_OPTIONS = [
  { text: '-- choose --', value: '' },
  { text: 'Games', value: 'g' },
  { text: 'Utilities :: Backup', value: 'ub' },
  { text: 'Utilities :: File & Disk Management', value: 'uf' },
  { text: 'Business', value: 'b' },
];
const TYPE_OPTIONS = [
  { text: 'Freeware', value: 'free' },
  { text: 'Shareware', value: 'share' },
  { text: 'Commercial', value: 'com' },
];
const TYPE_OPTIONS_DE = [
  { text: 'Bitte wählen', value: '' },
  { text: 'Kostenlos', value: '1' },
  { text: 'Testversion', value: '2' },
  { text: 'Kaufversion', value: '3' },
];

test('an option is chosen by the PAD value', async (t) => {
  const rows = [
    ['category path', CATEGORY_OPTIONS, 'Program_Category_Class', 'Utilities::File & Disk Management', 3],
    ['category sub only', [{ text: 'Backup', value: '1' }, { text: 'File Management', value: '2' }],
      'Program_Category_Class', 'Utilities::File & Disk Management', 1],
    ['type', TYPE_OPTIONS, 'Program_Type', 'Shareware', 1],
    ['type commercial', TYPE_OPTIONS, 'Program_Type', 'Commercial', 2],
    ['open source as freeware', TYPE_OPTIONS, 'Program_Type', 'Open Source', 0],
    ['type in German', TYPE_OPTIONS_DE, 'Program_Type', 'Freeware', 1],
    ['type in German, shareware', TYPE_OPTIONS_DE, 'Program_Type', 'Shareware', 2],
    ['nothing fits', TYPE_OPTIONS, 'Program_Type', 'Data Only', -1],
    ['empty value', TYPE_OPTIONS, 'Program_Type', '', -1],
    ['placeholder never taken', [{ text: 'Games', value: '' }], 'Program_Category_Class', 'Games', -1],
  ];
  for (const [name, options, field, value, index] of rows)
    await t.test(name, () => assert.equal(M.chooseOption(options, field, value, table), index));
});

test('the OS list names operating systems, and a checkbox label one', () => {
  assert.deepEqual([...M.osNamed('Win8 x32,Win7 x64,WinXP,Linux', table)].sort(),
    ['Linux', 'Win7', 'Win8', 'WinXP']);
  assert.deepEqual([...M.osNamed('Mac OS X', table)], ['Mac OS X']);
  assert.equal(M.osOfLabel('Windows 11', table), 'Win11');
  assert.equal(M.osOfLabel('Mac OS X', table), 'Mac OS X');
  assert.equal(M.osOfLabel('Linux (all distributions)', table), 'Linux');
  assert.equal(M.osOfLabel('Send me news', table), null);
});

const DESCS = {
  Char_Desc_45: 'Forty-five.',
  Char_Desc_80: 'Eighty, a little longer.',
  Char_Desc_250: 'x'.repeat(200),
  Char_Desc_450: 'y'.repeat(400),
  Char_Desc_2000: 'z'.repeat(1500),
};

test('a description is chosen by maxlength, else by label', async (t) => {
  const rows = [
    // name, maxLength, label field, values, field, over, alternative
    ['no maxlength: the label', 0, 'Char_Desc_80', DESCS, 'Char_Desc_80', false, null],
    ['maxlength 2000', 2000, 'Char_Desc_80', DESCS, 'Char_Desc_2000', false, null],
    ['maxlength 300', 300, 'Char_Desc_2000', DESCS, 'Char_Desc_250', false, null],
    ['maxlength 80', 80, 'Char_Desc_2000', DESCS, 'Char_Desc_80', false, null],
    ['maxlength below all: shortest', 30, 'Char_Desc_2000', DESCS, 'Char_Desc_45', false, null],
    ['the 250 text breaks its limit', 260, 'Char_Desc_2000',
      { ...DESCS, Char_Desc_250: 'w'.repeat(270) }, 'Char_Desc_250', true, 'Char_Desc_80'],
    ['nothing shorter fits', 10, 'Char_Desc_45', DESCS, 'Char_Desc_45', true, null],
    ['named one empty: next longer', 0, 'Char_Desc_80',
      { ...DESCS, Char_Desc_80: '' }, 'Char_Desc_250', false, null],
    ['fitting one empty: the next shorter', 300, 'Char_Desc_2000',
      { ...DESCS, Char_Desc_250: '' }, 'Char_Desc_80', false, null],
  ];
  for (const [name, max, label, values, field, over, alternative] of rows)
    await t.test(name, () =>
      assert.deepEqual(M.chooseDescription(max, label, values), { field, over, alternative }));
});

test('isoDate turns the Date button\'s form into yyyy-mm-dd', () => {
  assert.equal(M.isoDate('7/4/2024'), '2024-07-04');
  assert.equal(M.isoDate('12/31/1999'), '1999-12-31');
  assert.equal(M.isoDate('2024-07-04'), '');
});

const FIELDS = [
  { id: 'Program_Name', value: 'Quillet & Co' },
  { id: 'Company_Name', value: 'Alpha Works Ltd' },
  { id: 'Program_Release', value: '7/4/2024' },
  { id: 'Program_Type', value: 'Shareware' },
  { id: 'Program_OS_Support', value: 'Linux,Win11' },
  { id: 'Program_Category_Class', value: 'Games::Puzzle' },
  ...Object.entries(DESCS).map(([id, value]) => ({ id, value })),
];

test('a plan for a whole form', () => {
  const controls = [
    { key: 'title', kind: 'text', texts: { label: 'Title' }, maxLength: 8 },
    { key: 'vendor', kind: 'text', texts: { label: 'Publisher' } },
    { key: 'when', kind: 'date', texts: { label: 'Release date' } },
    { key: 'lic', kind: 'radio', texts: {}, options: TYPE_OPTIONS },
    { key: 'os_linux', kind: 'checkbox', texts: { label: 'Linux' } },
    { key: 'os_mac', kind: 'checkbox', texts: { label: 'macOS' } },
    { key: 'newsletter', kind: 'checkbox', texts: { label: 'Newsletter' } },
    { key: 'summary', kind: 'textarea', texts: { label: 'Description' }, maxLength: 100 },
    { key: 'captcha', kind: 'text', texts: { label: 'Captcha' } },
    { key: 'x1', kind: 'text', texts: { name: 'x1', nearby: 'Programm' } },
  ];
  const p = M.plan(controls, FIELDS, { x1: 'Company_Name', title: 'Program_Name' }, table);
  assert.deepEqual(p.map((e) => [e.key, e.field, e.how]), [
    ['title', 'Program_Name', 'learned'],
    ['vendor', 'Company_Name', 'label'],
    ['when', 'Program_Release', 'label'],
    ['lic', 'Program_Type', 'options'],
    ['os_linux', 'Program_OS_Support', 'os'],
    ['os_mac', 'Program_OS_Support', 'os'],
    ['newsletter', null, null],
    ['summary', 'Char_Desc_80', 'length'],
    ['captcha', null, null],
    ['x1', 'Company_Name', 'learned'],
  ]);
  assert.equal(p[0].value, 'Quillet & Co');
  assert.equal(p[0].over, true);
  assert.equal(p[0].limit, 8);
  assert.equal(p[2].value, '2024-07-04');
  assert.equal(p[3].option, 1);
  assert.equal(p[4].checked, true);
  assert.equal(p[5].checked, false);
  assert.equal(p[7].value, DESCS.Char_Desc_80);
  assert.equal(p[7].over, undefined);
});

test('a control learned as "leave alone" gets nothing', () => {
  const p = M.plan([{ key: 'title', kind: 'text', texts: { label: 'Title' } }], FIELDS,
    { title: '' }, table);
  assert.equal(p[0].field, null);
  assert.equal(p[0].value, undefined);
});

test('a one-line input gets a description without line breaks, a textarea with', () => {
  const fields = [{ id: 'Char_Desc_2000', value: 'one\r\ntwo\nthree' }];
  const p = M.plan([
    { key: 'a', kind: 'text', texts: { label: 'Description' } },
    { key: 'b', kind: 'textarea', texts: { label: 'Description' } },
  ], fields, {}, table);
  assert.equal(p[0].value, 'one two three');
  assert.equal(p[1].value, 'one\r\ntwo\nthree');
});
