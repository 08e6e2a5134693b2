// Browser tests of the output pane's previews against the mock host: HTML in a frame that runs
// nothing, sanitised Markdown, CSV and TSV tables, media, and spreadsheets sheet by sheet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage } from './support/session.mjs';

const MOCK = { mock: true };
const PNG_1X1 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

function withFiles(files, body) {
  return withPage({
    ...MOCK,
    prepare: (host) => {
      for (const [name, content, extra] of files) host.backend.addFile(name, content, extra);
    },
  }, body);
}

async function openFile(page, path) {
  await page.click(`#file-tree .file-item[data-path="${path}"]`);
  await page.waitForSelector(`#file-tree .file-item.active[data-path="${path}"]`);
}

const previewState = (page) => page.evaluate(() => ({
  label: document.querySelector('#result-label').textContent,
  modes: ['result-section', 'result-container'].map((id) => document.getElementById(id).classList.contains('preview-mode')),
}));

const HOSTILE_HTML = `<h1 id="title">Report</h1>
<script>
  window.parent.document.title = 'owned';
  fetch('/bridge/call', { method: 'POST', headers: { 'Content-Type': 'text/plain' },
    body: JSON.stringify({ id: 1, method: 'CreateNewFile', args: ['pwned.txt'] }) });
</script>
<img src="x" onerror="fetch('/bridge/call', { method: 'POST', body: JSON.stringify({ id: 2, method: 'DeleteFile', args: ['main.go'] }) })">`;

test('an HTML file shows in a frame that runs none of its scripts and follows the edits', async () => {
  await withFiles([['report.html', HOSTILE_HTML]], async ({ host, page }) => {
    await openFile(page, 'report.html');
    const frameElement = await page.waitForSelector('#result-output .preview-frame-wrap iframe.preview-frame');
    assert.equal(await frameElement.getAttribute('sandbox'), '');
    assert.deepEqual(await previewState(page), { label: 'Preview', modes: [true, true] });
    const frame = await frameElement.contentFrame();
    assert.equal(await frame.textContent('#title'), 'Report');
    await page.waitForTimeout(500);
    assert.equal(await page.title(), 'Brimvale - Go Code Editor');
    const calls = host.backend.calls.map((c) => c.method);
    assert.ok(!calls.includes('CreateNewFile') && !calls.includes('DeleteFile'), calls.join(' '));
    assert.equal(await frame.evaluate(() => document.scripts.length), 1, 'the script is there, but never ran');

    // Edits re-render after a pause.
    await page.click('#code-editor .view-lines');
    await page.keyboard.press('Control+Home');
    await page.keyboard.type('<p id="added">new</p>');
    await page.waitForFunction(() => document.querySelector('iframe.preview-frame')?.srcdoc.includes('id="added"'));
  });
});

test('Markdown is rendered without scripts, handlers or script addresses', async () => {
  const text = '# Notes\nline one\nline two\n\n<script>window.parent.hacked = 1</script>\n'
    + '<img src="x" onerror="window.hacked = 2">\n\n[click](javascript:window.hacked=3) | **bold**\n\n| a | b |\n|---|---|\n| 1 | 2 |\n';
  await withFiles([['notes.md', text]], async ({ page }) => {
    await openFile(page, 'notes.md');
    await page.waitForSelector('#result-output .markdown-preview h1');
    const view = await page.$eval('#result-output .markdown-preview', (node) => ({
      heading: node.querySelector('h1').textContent,
      breaks: node.querySelectorAll('p br').length,
      scripts: node.querySelectorAll('script').length,
      handlers: [...node.querySelectorAll('*')].filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).length,
      hrefs: [...node.querySelectorAll('a')].map((a) => a.getAttribute('href')),
      cells: [...node.querySelectorAll('table td')].map((td) => td.textContent),
      bold: node.querySelector('strong')?.textContent,
    }));
    assert.deepEqual(view, { heading: 'Notes', breaks: 1, scripts: 0, handlers: 0, hrefs: [null], cells: ['1', '2'], bold: 'bold' });
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.hacked), undefined);
  });
});

test('CSV and TSV files show as tables of at most 200 rows of 50 cells', async () => {
  const wide = Array.from({ length: 1000 }, (_, r) => Array.from({ length: 80 }, (__, c) => `${r}:${c}`).join(',')).join('\n');
  const quoted = 'a,"b,c",d\n"say ""hi""",<b>x</b>\n';
  await withFiles([['wide.csv', wide], ['quoted.csv', quoted], ['tabs.tsv', 'x\ty,z\n1\t2']], async ({ page }) => {
    await openFile(page, 'wide.csv');
    await page.waitForSelector('#result-output .table-preview table');
    const size = await page.$eval('#result-output .table-preview tbody', (body) => ({
      rows: body.rows.length, cells: body.rows[0].cells.length, last: body.rows[199].cells[49].textContent,
    }));
    assert.deepEqual(size, { rows: 200, cells: 50, last: '199:49' });

    await openFile(page, 'quoted.csv');
    await page.waitForFunction(() => document.querySelector('#result-output .table-preview tbody')?.rows.length === 3);
    const rows = await page.$$eval('#result-output .table-preview tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    assert.deepEqual(rows, [['a', 'b,c', 'd'], ['say "hi"', '<b>x</b>'], ['']]);
    assert.equal(await page.$('#result-output .table-preview b'), null);

    await openFile(page, 'tabs.tsv');
    await page.waitForFunction(() => document.querySelector('#result-output .table-preview td')?.textContent === 'x');
    const tsv = await page.$$eval('#result-output .table-preview tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    assert.deepEqual(tsv, [['x', 'y,z'], ['1', '2']]);
  });
});

test('images, video, audio and PDF show from their content; opening a Go file ends the preview', async () => {
  const binary = { isBinary: true };
  await withFiles([
    ['pic.png', PNG_1X1, binary], ['clip.mp4', 'AAAA', binary], ['song.mp3', 'AAAA', binary], ['doc.pdf', 'JVBERi0=', binary],
  ], async ({ page }) => {
    await openFile(page, 'pic.png');
    await page.waitForSelector('#result-output .media-preview img[alt="pic.png"]');
    await page.waitForFunction(() => document.querySelector('#result-output .media-preview img').naturalWidth === 1);
    assert.equal(await page.getAttribute('#result-output .media-preview img', 'src'), `data:image/png;base64,${PNG_1X1}`);

    const expected = [
      ['clip.mp4', 'video', 'data:video/mp4;base64,AAAA'],
      ['song.mp3', 'audio', 'data:audio/mpeg;base64,AAAA'],
      ['doc.pdf', 'iframe.pdf-preview', 'data:application/pdf;base64,JVBERi0='],
    ];
    for (const [path, selector, src] of expected) {
      await openFile(page, path);
      const node = await page.waitForSelector(`#result-output .media-preview ${selector}`);
      assert.equal(await node.getAttribute('src'), src, path);
      assert.equal(await page.textContent('#result-label'), 'Preview');
    }
    assert.equal(await page.$('#result-output video'), null, 'the video left with its file');

    await openFile(page, 'main.go');
    await page.waitForFunction(() => document.querySelector('#result-label').textContent === 'Output');
    assert.deepEqual(await previewState(page), { label: 'Output', modes: [false, false] });
    assert.match(await page.textContent('#result-output'), /Run your code/);
  });
});

test('a spreadsheet shows its sheets; the chosen sheet is remembered; failures stay in the pane', async () => {
  const binary = { isBinary: true };
  await withFiles([
    ['book.xlsx', 'UEsDBA==', binary], ['other.xlsx', 'UEsDBA==', binary], ['empty.xlsx', 'UEsDBA==', binary], ['bad.xlsx', 'eA==', binary],
  ], async ({ host, page }) => {
    host.backend.workbooks.set('book.xlsx', [
      ['Data', '<table><tbody><tr><td>a</td><td>1</td></tr></tbody></table>'],
      ['Notes & <more>', '<table><tbody><tr><td>&lt;b&gt;</td></tr></tbody></table>'],
    ]);
    host.backend.workbooks.set('other.xlsx', [['Only', '<table><tbody><tr><td>other</td></tr></tbody></table>']]);
    host.backend.workbooks.set('empty.xlsx', []);

    await openFile(page, 'book.xlsx');
    await page.waitForSelector('#excel-preview-table td');
    assert.deepEqual(await page.$$eval('#excel-sheet-select option', (o) => o.map((x) => x.textContent)), ['Data', 'Notes & <more>']);
    assert.equal(await page.isEnabled('#excel-sheet-select'), true);
    assert.equal(await page.textContent('#excel-preview-meta'), 'Sheet 1 / 2');
    assert.equal(await page.textContent('#result-label'), 'Preview');
    const previews = host.backend.calls.filter((c) => c.method === 'GetExcelSheetPreview').map((c) => c.args);
    assert.deepEqual(previews, [['book.xlsx', 'Data', 100, 30]]);

    await page.selectOption('#excel-sheet-select', 'Notes & <more>');
    await page.waitForFunction(() => document.querySelector('#excel-preview-table td')?.textContent === '<b>');
    assert.equal(await page.textContent('#excel-preview-meta'), 'Sheet 2 / 2');

    // While one workbook still loads, another is opened: only the second one's sheets appear.
    host.backend.delays.set('GetExcelSheets', 700);
    await openFile(page, 'other.xlsx');
    host.backend.delays.delete('GetExcelSheets');
    await openFile(page, 'book.xlsx');
    await page.waitForFunction(() => document.querySelector('#excel-preview-table td')?.textContent === '<b>');
    await page.waitForTimeout(900);
    assert.deepEqual(await page.$$eval('#excel-sheet-select option', (o) => o.map((x) => x.textContent)), ['Data', 'Notes & <more>']);
    assert.equal(await page.inputValue('#excel-sheet-select'), 'Notes & <more>', 'the sheet chosen before is shown again');

    await openFile(page, 'empty.xlsx');
    await page.waitForSelector('#excel-preview-table .error-message');
    assert.equal(await page.textContent('#excel-preview-table .error-message'), 'No sheets found');
    await openFile(page, 'bad.xlsx');
    await page.waitForFunction(() => document.querySelector('#excel-preview-table .error-message')?.textContent.startsWith('Preview failed: '));
    assert.equal(await page.textContent('#excel-preview-table .error-message'), 'Preview failed: failed to open excel file: zip: not a valid zip file');
  });
});
