import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { html, esc, isHtml } from './html.js';

describe('esc', () => {
  it('replaces the five special characters', () => {
    assert.equal(esc(`<a href="x">Tom & Jerry's</a>`), '&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;');
    assert.equal(esc(null), '');
    assert.equal(esc(12.5), '12.5');
    assert.equal(esc('&amp;'), '&amp;amp;');
  });
});

describe('html', () => {
  it('escapes every interpolated value, in text and in attributes', () => {
    const name = `"><script>alert('x')</script>`;
    assert.equal(
      String(html`<td title="${name}">${name}</td>`),
      '<td title="&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;">&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</td>',
    );
  });

  it('passes its own results through once, and joins arrays escaped', () => {
    const rows = ['<b>', 'A & B'].map((n) => html`<li>${n}</li>`);
    const list = html`<ul>${rows}${['<i>', [0, null]]}</ul>`;
    assert.ok(isHtml(list));
    assert.equal(String(list), '<ul><li>&lt;b&gt;</li><li>A &amp; B</li>&lt;i&gt;0</ul>');
  });

  it('does not trust look-alikes', () => {
    const fake = { toString: () => '<img src=x onerror=alert(1)>' };
    const shaped = Object.create(Object.getPrototypeOf(html``));
    assert.equal(String(html`${fake}`), '&lt;img src=x onerror=alert(1)&gt;');
    assert.ok(!isHtml('<b>'));
    assert.ok(!isHtml(fake));
    // An object given the prototype but not made by html has no text of its own.
    assert.throws(() => String(html`${shaped}`));
  });

  it('writes nothing for null, undefined and false', () => {
    assert.equal(String(html`[${null}${undefined}${false}${0}${true}]`), '[0true]');
  });
});
