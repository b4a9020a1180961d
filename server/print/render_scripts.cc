/*
 * Holds three JavaScript sources to run in a rendered page. The first waits until the page is
 * ready to capture, the second lays an A4 document out as fixed-size pages, and the third finds
 * the receipt's box. Both layout scripts work on the .iv root that the print HTML carries, with a4
 * or th beside it. Both remove .bar elements and set the body margin to 0 on a white background.
 */
#include "print/render_scripts.h"

namespace vantorel {

// Resolves with 1 once the fonts are ready and every incomplete image has loaded or failed. It
// waits at most 4 s for these, then 60 ms more, and resolves after 9 s in any case. The done flag
// lets only the first call to finish resolve.
const char* const kReadyScript = R"JS(new Promise(function (resolve) {
  var done = false;
  function finish() { if (!done) { done = true; resolve(1); } }
  setTimeout(finish, 9000);
  function settle() {
    var waits = [];
    if (document.fonts && document.fonts.ready) waits.push(document.fonts.ready);
    Array.prototype.forEach.call(document.images, function (img) {
      if (!img.complete) waits.push(new Promise(function (r) { img.addEventListener('load', r); img.addEventListener('error', r); }));
    });
    var cap = new Promise(function (r) { setTimeout(r, 4000); });
    Promise.race([Promise.all(waits), cap]).then(function () { setTimeout(finish, 60); }, function () { setTimeout(finish, 60); });
  }
  if (document.readyState === 'complete') settle(); else window.addEventListener('load', settle);
}))JS";

// Returns the page count, or 0 without an .iv.a4 root. Pages are 794×1123 px with 38 px padding,
// leaving 1047 px of room. With .ivcopy present, the .ivtwo element, or else the root, goes whole
// onto one page and the script returns 1. Otherwise root children move one by one into pages, and
// a new page starts when content exceeds the room and the page already holds another child. The
// first table splits row by row, and each new page gets a "continued" note and an empty copy with
// the table head. When there is more than one page, each page gets a "Page j of n" footer.
const char* const kPaginateScript = R"JS((function () {
  var W = 794, H = 1123, M = 38, ROOM = H - 2 * M;
  var root = document.querySelector('.iv.a4');
  if (!root) return 0;
  Array.prototype.slice.call(document.querySelectorAll('.bar')).forEach(function (e) { e.remove(); });
  var body = document.body;
  // Empties the body but keeps style sheets placed in it.
  function clearBody() {
    Array.prototype.slice.call(body.childNodes).forEach(function (n) {
      if (n.tagName !== 'STYLE' && n.tagName !== 'LINK') n.remove();
    });
  }
  function pageBox() {
    var pg = document.createElement('div');
    pg.className = 'pg';
    pg.style.cssText = 'width:' + W + 'px;height:' + H + 'px;box-sizing:border-box;padding:' + M +
      'px;overflow:hidden;background:#fff;position:relative;margin:0';
    return pg;
  }
  if (document.querySelector('.ivcopy')) {
    var two = document.querySelector('.ivtwo') || root;
    var sheet = pageBox();
    sheet.appendChild(two);
    var holder = document.createElement('div');
    holder.appendChild(sheet);
    clearBody();
    body.appendChild(holder);
    body.style.margin = '0';
    body.style.background = '#fff';
    return 1;
  }
  body.style.margin = '0';
  body.style.background = '#fff';
  var kids = Array.prototype.slice.call(root.children);
  var table = null;
  for (var i = 0; i < kids.length; i++) { if (kids[i].tagName === 'TABLE') { table = kids[i]; break; } }
  clearBody();
  var pgs = document.createElement('div');
  pgs.id = 'pgs';
  pgs.style.cssText = 'width:' + W + 'px;margin:0;padding:0;background:#fff';
  body.appendChild(pgs);
  var pages = [], inner = null;
  function newPage() {
    var pg = pageBox();
    inner = document.createElement('div');
    inner.className = root.className;
    inner.style.cssText = 'width:100%;height:100%;padding:0;max-width:none;margin:0';
    pg.appendChild(inner);
    pgs.appendChild(pg);
    pages.push(pg);
    return inner;
  }
  function over() { return inner.scrollHeight > ROOM + 1; }
  newPage();
  function emptyTable() {
    var t = table.cloneNode(false);
    var head = table.tHead;
    if (head) t.appendChild(head.cloneNode(true));
    var tb = document.createElement('tbody');
    t.appendChild(tb);
    return { t: t, tb: tb };
  }
  kids.forEach(function (kid) {
    if (kid !== table) {
      inner.appendChild(kid);
      if (over() && inner.children.length > 1) { newPage().appendChild(kid); }
      return;
    }
    var cur = emptyTable();
    inner.appendChild(cur.t);
    var src = table.tBodies[0];
    var rows = src ? Array.prototype.slice.call(src.rows) : [];
    rows.forEach(function (row) {
      cur.tb.appendChild(row);
      if (over() && cur.tb.rows.length > 1) {
        row.remove();
        var before = pages.length;
        newPage();
        var note = document.createElement('div');
        note.textContent = 'continued from page ' + before;
        note.style.cssText = 'font-size:10px;color:#666;margin-bottom:6px';
        inner.appendChild(note);
        cur = emptyTable();
        inner.appendChild(cur.t);
        cur.tb.appendChild(row);
      }
    });
  });
  var n = pages.length;
  if (n > 1) {
    pages.forEach(function (pg, j) {
      var f = document.createElement('div');
      f.textContent = 'Page ' + (j + 1) + ' of ' + n;
      f.style.cssText = 'position:absolute;bottom:14px;right:' + M + 'px;font:10px Arial;color:#666';
      pg.appendChild(f);
    });
  }
  return n;
})())JS";

// Returns the .iv.th root's box in document coordinates (with the scroll offsets added) as x, y,
// width and height, or null when the page has no such root.
const char* const kReceiptBoxScript = R"JS((function () {
  Array.prototype.slice.call(document.querySelectorAll('.bar')).forEach(function (e) { e.remove(); });
  document.body.style.margin = '0';
  document.body.style.background = '#fff';
  var root = document.querySelector('.iv.th');
  if (!root) return null;
  root.style.margin = '0';
  var r = root.getBoundingClientRect();
  return { x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height };
})())JS";

}  // namespace vantorel
