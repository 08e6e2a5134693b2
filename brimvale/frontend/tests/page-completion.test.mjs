// Browser tests of Go completion in the main editor, against the real test host's symbol list when it is built.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { usingRealHost } from './support/host.mjs';
import { pasteIntoEditor, withPage } from './support/session.mjs';

const DOCUMENT = `package main

import "github.com/brimvale-works/moxela"

type P struct {
	Name string
	X, Y int
}

func (p *P) Area() int { return p.X * p.Y }

func main() {
	dl := &P{}
	_ = dl
	`;

// The labels the suggestion widget shows (the rows it has rendered), of the given item kinds.
async function suggestions(page, kinds = ['function']) {
  await page.waitForSelector('.suggest-widget.visible .monaco-list-row');
  return page.$$eval(
    '.suggest-widget.visible .monaco-list-row',
    (rows, wanted) =>
      rows
        .filter((r) => wanted.some((k) => r.querySelector(`.codicon-symbol-${k}`)))
        .map((r) => r.querySelector('.label-name').textContent.trim()),
    kinds,
  );
}

test('typing a package name and a dot offers its members; a struct variable offers its fields and methods', async () => {
  await withPage({}, async ({ page }) => {
    await pasteIntoEditor(page, DOCUMENT, 'Area');

    await page.keyboard.type('moxela.New');
    const members = await suggestions(page);
    assert.ok(members.includes('NewDataList'), members.join(' '));
    if (usingRealHost()) assert.ok(members.includes('NewDataTable'), members.join(' '));
    assert.ok(members.every((m) => !m.startsWith('moxela.')), 'members are labelled without the package');
    await page.keyboard.press('Escape');

    if (usingRealHost()) {
      // The interfaces, without their wrappers (which are for the interpreter only).
      // Member completion starts at the dot; typing on filters what it offered.
      for (let i = 0; i < '.New'.length; i++) await page.keyboard.press('Backspace');
      await page.keyboard.type('.IData');
      assert.deepEqual((await suggestions(page)).sort(), ['IDataList', 'IDataTable']);
      await page.keyboard.press('Escape');
    }

    await page.keyboard.press('Enter');
    await page.keyboard.type('dl.');
    assert.deepEqual((await suggestions(page, ['field', 'method'])).sort(), ['Area', 'Name', 'X', 'Y']);
  });
});
