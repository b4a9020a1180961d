import { describe, it, mock } from 'node:test';
import assert from 'node:assert/strict';
import { saveFile, fileType } from './save-file.js';

/** A stand-in for the page: records the link that was clicked. */
function fakeDocument() {
  const clicked = [];
  const doc = {
    body: { appendChild() {} },
    createElement(tag) {
      assert.equal(tag, 'a');
      const a = { style: {}, remove() {}, click: () => clicked.push({ href: a.href, download: a.download }) };
      return a;
    },
  };
  return { doc, clicked };
}

describe('saveFile', () => {
  it('hands the file to the host and reports its answer', async () => {
    const got = [];
    const host = { download: async (file) => got.push(file) };
    assert.equal(await saveFile('sales.csv', 'a,b', host), 'Saved sales.csv');
    assert.equal(got[0].name, 'sales.csv');
    assert.equal(got[0].blob.type, 'text/csv;charset=utf-8');
    assert.equal(await got[0].blob.text(), 'a,b');

    const refuse = (code) => ({ download: async () => { throw Object.assign(new Error(code), { code }); } });
    assert.equal(await saveFile('x.csv', '', refuse('cancelled')), 'Download cancelled');
    assert.equal(await saveFile('x.csv', '', refuse('pending')), 'A download is already waiting for you to confirm');
  });

  // Mock timers came with node 20.4; an older node skips this case.
  it('lets the browser download and releases the address after a second', { skip: !mock.timers }, async () => {
    mock.timers.enable({ apis: ['setTimeout'] });
    const revoke = mock.method(URL, 'revokeObjectURL', () => {});
    const create = mock.method(URL, 'createObjectURL', () => 'blob:1');
    try {
      const { doc, clicked } = fakeDocument();
      assert.equal(await saveFile('gstr1.json', '{}', { doc }), null);
      assert.deepEqual(clicked, [{ href: 'blob:1', download: 'gstr1.json' }]);
      assert.equal(revoke.mock.callCount(), 0);
      mock.timers.tick(1000);
      assert.equal(revoke.mock.callCount(), 1);
    } finally {
      create.mock.restore();
      revoke.mock.restore();
      mock.timers.reset();
    }
  });

  it('says so when neither the host nor the browser can download', async () => {
    assert.equal(await saveFile('x.csv', 'a'), 'Downloads are not available here');
    const broken = { download: async () => { throw new Error('no'); } };
    assert.equal(await saveFile('x.csv', 'a', broken), 'Downloads are not available here');
  });

  it('names content types by extension', () => {
    assert.equal(fileType('Tally.XML'), 'application/xml');
    assert.equal(fileType('backup'), 'application/octet-stream');
  });
});
