import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_SETTINGS, readSettings, cleanSettings, checkSettings, cleanPlaces } from './settings.js';

describe('DEFAULT_SETTINGS', () => {
  it('has every field of the settings document', () => {
    const fields = `shopName address phone email gstin state city pincode industry off gstOn inclRetail
      inclWholesale roundOff prefix paper upiId upiAsk billLinks bankDetails terms thankYou logo billLang
      autoPrint a4Layout ivOpt creditDays alertDisc discPinPct reorderDays expiryDays locations loyalty scale
      remindMsg offerMsg favs perms tally acc emailSubject emailBody emailAuto emailGstOnly demo updatedAt`.split(/\s+/);
    assert.deepEqual(Object.keys(DEFAULT_SETTINGS).sort(), fields.sort());
    assert.ok(Object.isFrozen(DEFAULT_SETTINGS.loyalty));
  });
});

describe('readSettings', () => {
  it('overlays the stored document on the defaults', () => {
    const s = readSettings({ id: 'settings', shopName: 'Shree Traders', gstOn: false, scale: { on: true } });
    assert.equal(s.shopName, 'Shree Traders');
    assert.equal(s.gstOn, false);
    assert.equal(s.roundOff, true);
    assert.deepEqual(s.loyalty, { on: false, per: 100, value: 1, min: 50 });
    assert.deepEqual(s.scale, { on: true, prefix: '21', len: 5, kind: 'weight' });
    assert.equal(s.id, undefined);
    s.locations.push('Shop');
    assert.deepEqual(readSettings(null).locations, [], 'readers get their own copies');
  });
});

describe('cleanSettings', () => {
  it('cleans texts and limits numbers as saved', () => {
    const cases = [
      [{ prefix: 'INV/' }, 'prefix', 'INV'],
      [{ prefix: '\\A/B ' }, 'prefix', 'AB'],
      [{ reorderDays: 500 }, 'reorderDays', 120],
      [{ reorderDays: 0 }, 'reorderDays', 15],
      [{ reorderDays: '' }, 'reorderDays', 15],
      [{ reorderDays: '30 days' }, 'reorderDays', 30],
      [{ expiryDays: 0 }, 'expiryDays', 30],
      [{ expiryDays: -4 }, 'expiryDays', 1],
      [{ alertDisc: 0.2 }, 'alertDisc', 1],
      [{ discPinPct: 150 }, 'discPinPct', 100],
      [{ discPinPct: -1 }, 'discPinPct', 0],
      [{ creditDays: '7.4' }, 'creditDays', 7],
      [{ creditDays: -3 }, 'creditDays', 0],
      [{ shopName: '   ' }, 'shopName', 'Your Shop'],
      [{ gstin: ' 24aaacb1234c1z5 ' }, 'gstin', '24AAACB1234C1Z5'],
      [{ pincode: '380 015' }, 'pincode', '380015'],
      [{ state: '25' }, 'state', '24'],
      [{ paper: 'a5' }, 'paper', 'a4'],
    ];
    for (const [draft, field, want] of cases) assert.deepEqual(cleanSettings(draft)[field], want, JSON.stringify(draft));
  });

  it('limits the nested records and the quick-add list', () => {
    const s = cleanSettings({
      loyalty: { on: 1, per: 0, value: -2, min: -1 },
      scale: { prefix: '2a1', len: 7, kind: 'volume' },
      favs: Array.from({ length: 15 }, (_, i) => `p${i % 13}`),
    });
    assert.deepEqual(s.loyalty, { on: true, per: 100, value: 0, min: 0 });
    assert.deepEqual(s.scale, { on: false, prefix: '21', len: 5, kind: 'weight' });
    assert.equal(s.favs.length, 12);
    assert.equal(cleanSettings({}, { now: 123 }).updatedAt, 123);
  });

  it('keeps one of each place, trimmed', () => {
    assert.deepEqual(cleanPlaces(' Shop \n\nGodown\r\nShop\n  '), ['Shop', 'Godown']);
    assert.deepEqual(cleanPlaces(['Shop', ' ', 'Shop 2']), ['Shop', 'Shop 2']);
  });
});

describe('checkSettings', () => {
  it('asks before saving an unusual GSTIN or switching off batches in use', () => {
    const { questions, problems } = checkSettings(
      { gstin: '24ABC', off: ['batch'] },
      { before: { off: [] }, productsKeepBatches: true },
    );
    assert.deepEqual(questions.map((q) => [q.title, q.ok]), [['Check GSTIN', 'Save anyway'], ['Switch off batch & expiry?', 'Switch off']]);
    assert.equal(questions[0].text, "The GSTIN 24ABC doesn't look like the usual 15-character format. Save anyway?");
    assert.deepEqual(problems, []);
    assert.deepEqual(checkSettings({ gstin: '24AAACB1234C1Z5', off: ['batch'] }, { before: { off: ['batch'] }, productsKeepBatches: true }).questions, []);
  });

  it('refuses a short PIN code, an oversized logo, a place with "." and removing a place of the business', () => {
    const cases = [
      [{ pincode: '3800' }, {}, ['PIN code must be 6 digits']],
      [{ pincode: '38001599' }, {}, []],
      [{ logo: 'data:image/png;base64,' + 'A'.repeat(150_000) }, {}, ['This picture is too detailed — use a simpler logo']],
      [{ locations: 'Main St. shop\nGodown' }, {}, ['A place name cannot contain "." — rename Main St. shop']],
      [{ locations: ['Godown'] }, { businessPlaces: ['Shop', 'Godown'] },
        ['Shop is a place of this business — remove it from Settings → Branches']],
      [{ locations: ['Shop', 'Godown', 'New'] }, { businessPlaces: ['Shop', 'Godown'] }, []],
    ];
    for (const [draft, ctx, want] of cases) assert.deepEqual(checkSettings(draft, ctx).problems, want, JSON.stringify(draft));
  });
});
