// The style sheet of printed pages. Written without quotes, angle brackets
// or ampersands, so it passes through the escaping of `html` unchanged.
import { FONT_STACK } from './fonts.js';

const { title: TITLE, body: BODY, mono: MONO } = FONT_STACK;

export const INVOICE_CSS = `
*{box-sizing:border-box}
body{margin:0;background:#fff;color:#111;font-family:${BODY};-webkit-print-color-adjust:exact;print-color-adjust:exact}
.printbar{position:sticky;top:0;z-index:2;padding:8px;text-align:center;background:#f1f3f8;border-bottom:1px solid #d5d9e3;margin-bottom:12px}
.printbar button{font:600 14px ${BODY};padding:6px 28px;cursor:pointer}
@media print{.printbar{display:none}}
.iv{color:#111;font-family:${BODY}}
.iv .m{font-family:${MONO};text-align:right;white-space:nowrap}
.iv .r{text-align:right}
.iv .c{text-align:center}
.iv .addr{white-space:pre-line}
.iv .small{font-size:.86em;color:#444}
.iv small.tr{display:block;font-size:.74em;font-weight:400;line-height:1.15;letter-spacing:0;text-transform:none}
.iv .stamp{display:inline-block;border:2px solid #b3261e;color:#b3261e;background:#fff;font-weight:700;padding:1px 8px;margin-top:4px;letter-spacing:1px}
.iv svg{display:block}

.th{width:302px;margin:0 auto;padding:6px 4px;font-size:11px;line-height:1.35}
.th.w58{width:219px}
.th .logo{max-width:46mm;max-height:20mm;display:block;margin:0 auto 3px}
.th .shop{font-family:${TITLE};font-weight:700;font-size:15px;line-height:1.2}
.th .ttl{font-weight:700;margin-top:3px;letter-spacing:.5px}
.th .rule{border-top:1px dashed #000;margin:5px 0}
.th table{width:100%;border-collapse:collapse}
.th td{padding:0;vertical-align:top}
.th .items .nm{font-weight:600;padding-top:2px}
.th .items td.r,.th .tot td.r{font-family:${MONO};white-space:nowrap;padding-left:4px}
.th .tot .grand td{font-size:14px;font-weight:700;padding-top:3px}
.th .tot .due td{font-weight:700}
.th .pts{margin-top:3px}
.th .upi svg{width:38mm;height:38mm;margin:2px auto}
.th .thanks{font-weight:600}

.a4{width:760px;margin:0 auto;padding:14px;font-size:12px;line-height:1.4}
.a4 .band{display:flex;justify-content:space-between;align-items:flex-end;font-weight:700;letter-spacing:1px;padding:4px 10px;border-bottom:1px solid #222}
.a4 .head{display:flex;justify-content:space-between;gap:16px;padding:8px 10px}
.a4 .logo{max-width:60mm;max-height:22mm;display:block;margin-bottom:4px}
.a4 .shop{font-family:${TITLE};font-weight:700;font-size:22px;line-height:1.15}
.a4 .doc{text-align:right}
.a4 .doc small.tr,.a4 .parties .r small.tr{display:inline;margin-left:4px}
.a4 .ttl{font-family:${TITLE};font-weight:700;font-size:18px}
.a4 .einv{display:flex;gap:12px;align-items:center;padding:6px 10px;font-size:11px;word-break:break-all}
.a4 .einv .b{font-weight:700}
.a4 .eqr svg{width:110px;height:110px}
.a4 .ewb{padding:4px 10px}
.a4 .parties{display:flex;justify-content:space-between;gap:16px;padding:8px 10px}
.a4 .lbl{font-size:10px;font-weight:700;letter-spacing:.5px;color:#555;margin-right:4px}
.a4 .pname{font-weight:700;font-size:14px}
.a4 table.items{width:100%;border-collapse:collapse}
.a4 .items th{font-size:10.5px;text-align:right;padding:5px 6px;background:#eef0f5;border-bottom:1px solid #222;white-space:nowrap}
.a4 .items td{white-space:nowrap}
.a4 .items th.l,.a4 .items td.l{text-align:left;white-space:normal;width:38%}
.a4 .items td{padding:4px 6px;text-align:right;vertical-align:top;border-bottom:1px solid #e1e4ea}
.a4 .items td.n{color:#555}
.a4 .items tr{break-inside:avoid;page-break-inside:avoid}
.a4 .items thead{display:table-header-group}
.a4 .batch{font-size:10px;color:#555}
.a4 .totals{display:flex;justify-content:space-between;gap:16px;padding:8px 10px;break-inside:avoid;page-break-inside:avoid}
.a4 .totals .left{flex:1}
.a4 table.sums{border-collapse:collapse;min-width:270px;align-self:flex-start}
.a4 .sums td{padding:2px 6px}
.a4 .sums .grand td{font-size:15px;font-weight:700;border-top:1px solid #222;padding-top:5px}
.a4 .sums .due td{font-weight:700}
.a4 table.gsum{border-collapse:collapse;font-size:11px;margin-bottom:6px}
.a4 .gsum th,.a4 .gsum td{border:1px solid #c9cdd8;padding:2px 8px;text-align:right}
.a4 .words{font-weight:600;margin:4px 0}
.a4 .foot{display:flex;justify-content:space-between;gap:16px;padding:8px 10px;break-inside:avoid;page-break-inside:avoid}
.a4 .foot .left{flex:1;display:flex;flex-direction:column;gap:6px}
.a4 .foot .right{display:flex;gap:18px;align-items:flex-end}
.a4 .upi{text-align:center;font-size:10.5px}
.a4 .upi svg{width:100px;height:100px;margin:0 auto}
.a4 .sign{text-align:center;min-width:180px}
.a4 .sign .line{margin-top:44px;border-top:1px solid #222;padding-top:3px;font-size:10.5px}
.a4 .thanks{font-weight:700}
.a4 .gen{text-align:center;font-size:10px;color:#666;padding:6px}

.a4.classic{border:1.5px solid #222;padding:0}
.a4.classic .head,.a4.classic .einv,.a4.classic .ewb,.a4.classic .parties,.a4.classic .totals,.a4.classic .foot{border-bottom:1px solid #222}
.a4.classic .items th+th,.a4.classic .items td+td{border-left:1px solid #d3d6de}
.a4.classic .gen{border-top:0}

.a4.modern .head{background:#1b2440;color:#fff;border-radius:6px;padding:14px 16px}
.a4.modern .head .small{color:#d7dcec}
.a4.modern .items th{background:none;border-bottom:2px solid #1b2440;color:#1b2440}
.a4.modern .items td{border-bottom:1px solid #eceef3}
.a4.modern .sums .grand td{border-top:2px solid #1b2440;color:#1b2440}

.a4.compact{width:auto;font-size:9.5px;padding:0 4px;line-height:1.25}
.a4.compact .shop{font-size:14px}
.a4.compact .ttl{font-size:12px}
.a4.compact .head,.a4.compact .parties,.a4.compact .totals,.a4.compact .foot{padding:2px 2px}
.a4.compact .logo+.shop,.a4.compact .head .addr{line-height:1.15}
.a4.compact .items th,.a4.compact .items td{padding:1px 4px}
.a4.compact .items th{font-size:9px}
.a4.compact .sums td{padding:0 4px}
.a4.compact .sums .grand td{font-size:12px;padding-top:2px}
.a4.compact .pname{font-size:11px}
.a4.compact .logo{max-height:11mm}
.a4.compact .upi{font-size:9px}
.a4.compact .upi svg{width:56px;height:56px}
.a4.compact .sign{min-width:150px}
.a4.compact .sign .line{margin-top:16px;font-size:9px}
.a4.compact .foot .left{gap:2px}

.sheet2{width:760px;margin:0 auto;height:277mm;overflow:hidden}
.copy{height:136mm;overflow:hidden;position:relative;padding-top:11px}
.copylbl{position:absolute;top:0;left:0;right:0;text-align:center;font-size:9px;font-weight:700}
.cut{margin-top:2.5mm;height:2.5mm;border-top:1px dashed #555;text-align:center}
.cut span{position:relative;top:-.75em;background:#fff;padding:0 6px;font-size:9px;color:#555}

@media print{.a4,.sheet2{width:auto;margin:0}}
`;
