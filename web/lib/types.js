// The shapes of the shop's records, written down once. Every document is a
// JSON object stored under a string id in a named collection; readers get
// the id beside the fields as `id`. Money is rupees rounded with r2; times
// are milliseconds since 1970 (UTC); `day` is the local date YYYY-MM-DD of
// `createdAt`; `state` is a two-digit GST state code as text. Fields marked
// "counter" change only by atomic increments. The settings document is
// ShopSettings in settings.js.
//
// This module has no code; import the types with
// `/** @typedef {import('./types.js').Invoice} Invoice */`.

/**
 * @typedef {object} Stamp who did it: the logged-in user, or null where nobody logs in
 * @property {string} id
 * @property {string} name
 */

/**
 * @typedef {object} Party the customer copied into a sales document when it is saved
 * @property {string} name "Walk-in customer" for a walk-in sale
 * @property {string} phone
 * @property {string} gstin
 * @property {string} state the shop's own state for a walk-in sale
 * @property {string} address
 */

/**
 * @typedef {object} ShopSnapshot the shop copied into a document when it is saved
 * @property {string} name
 * @property {string} address
 * @property {string} phone
 * @property {string} email
 * @property {string} gstin
 * @property {string} state
 * @property {string} [upiId] not on quotations and orders
 * @property {string} bankDetails
 * @property {string} terms "" on delivery challans
 * @property {string} thankYou "" on delivery challans
 * @property {string} paper
 */

/**
 * @typedef {object} BatchTake stock taken from one batch for a bill line
 * @property {string} id batch id
 * @property {string} b batch number
 * @property {string} exp expiry month YYYY-MM
 * @property {number} q quantity in base units
 */

/**
 * @typedef {object} BillLine a line of a bill, credit note, quotation or challan
 * @property {string} pid product id, "" for an item not in the product list
 * @property {string} name
 * @property {string} hsn
 * @property {string} unit the selling unit's name
 * @property {number} factor base units in one selling unit
 * @property {number} qty quantity in selling units
 * @property {number} rate per selling unit as entered (incl. or excl. GST per `inclusive`)
 * @property {number} disc line discount percent, 0-100
 * @property {number} gst GST rate; 0 when GST is off
 * @property {number} taxable
 * @property {number} tax
 * @property {number} cgst
 * @property {number} sgst
 * @property {number} igst
 * @property {number} total
 * @property {number} [cost] purchase cost per base unit at the time of sale (bills, credit notes)
 * @property {boolean} [free] free item of a buy-X-get-Y scheme (rate 0)
 * @property {string} [fromChallan] number of the challan the goods left on; no second stock move
 * @property {BatchTake[]} [batches]
 */

/**
 * @typedef {object} BillTotals amounts shared by bills, credit notes, quotations and challans
 * @property {number} gross sum of line values after line discounts, before the bill discount
 * @property {number} billDisc bill-level reduction applied, at most `gross`
 * @property {number} taxable
 * @property {number} tax
 * @property {number} cgst
 * @property {number} sgst
 * @property {number} igst
 * @property {number} roundOff total minus the unrounded total, signed
 * @property {number} total
 */

/**
 * @typedef {BillTotals & {
 *   no: string, seq: number, fy: string, createdAt: number, day: string,
 *   mode: 'retail'|'wholesale', status: 'active'|'cancelled', docType: 'invoice',
 *   customerId: string, customer: Party, inclusive: boolean, gstOn: boolean, interstate: boolean,
 *   lines: BillLine[],
 *   payMode: 'Cash'|'UPI'|'Card'|'Credit'|'Split', splits?: Array<{mode: 'Cash'|'UPI'|'Card', amt: number}>,
 *   exchange?: {cn: string, returnId: string, amt: number},
 *   paid: number, due: number, note: string, pids: string[],
 *   pointsUsed?: number, pointsValue?: number, pointsEarned?: number, pointsBalance?: number,
 *   fromQuote: string, fromOrder?: string, fromChallans?: string[],
 *   by: Stamp|null, loc: string,
 *   offers?: Array<{id: string, name: string, amount: number}>,
 *   coupon?: string, couponOff?: number, comboOff?: number,
 *   salesman?: {id: string, name: string}|null, dueDate?: number, discApprovedBy?: string,
 *   shop: ShopSnapshot, cancelledAt?: number, cancelledBy?: Stamp|null,
 *   retQty?: number[], returnedTotal?: number, link?: string, linkFor?: string,
 *   email?: {st: 'queued'|'sent'|'failed', to: string, at: number, err: string},
 *   irn?: string, ackNo?: string, ackDt?: string, ewbNo?: string, signedQr?: string
 * }} Invoice `invoices`: a sale bill, id "<fy key>-<n, 6 digits>". Written once, whole;
 *   later patched only on cancel (cancelledAt, cancelledBy, status), return (retQty,
 *   returnedTotal), bill link (link, linkFor), e-mail status (email) and e-invoice details.
 *   `no` is the printed number, `seq` the counter value, `fy` the year label (25-26),
 *   `customerId` "" for walk-in, `interstate` true when any IGST was charged, `paid` at
 *   most `total`, `due` = total − paid (added to the customer's balance), `loc` "" with
 *   one place, `dueDate` only when due > 0.
 */

/**
 * @typedef {BillTotals & {
 *   docType: 'credit', no: string, seq: number, fy: string, createdAt: number, day: string,
 *   status: 'active', invoiceId: string, invoiceNo: string, invoiceDate: number,
 *   mode: 'retail'|'wholesale', customerId: string, customer: Party,
 *   inclusive: boolean, gstOn: boolean, interstate: boolean, lines: BillLine[],
 *   refundMode: string, refundKind: 'Cash'|'UPI'|'Adjust', exchange: boolean,
 *   reason: string, by: Stamp|null, shop: ShopSnapshot
 * }} CreditNote `returns`: goods taken back, id "cn<fy key>-<n, 6 digits>". `lines` are the
 *   returned part of each bill line (without batches); gross = total, billDisc 0,
 *   roundOff 0; refundMode is printed ("Cash", "UPI", "Exchange", "Adjusted in balance"),
 *   refundKind "Cash" also for an exchange.
 */

/**
 * @typedef {BillTotals & {
 *   docType: 'quote'|'order', no: string, createdAt: number, day: string,
 *   status: 'open'|'billed'|'cancelled', validTill: number, note: string,
 *   mode: 'retail'|'wholesale', customerId: string, customer: Party,
 *   inclusive: boolean, gstOn: boolean, interstate: boolean, lines: BillLine[],
 *   billLines: object[], billDiscInput: string|number, by: Stamp|null, byRole: string,
 *   shop: ShopSnapshot, invoiceId?: string, invoiceNo?: string
 * }} Quote `quotes`: quotation or sales order, id "qt<fy key>-<n>" or "so<fy key>-<n>";
 *   lines without cost; `billLines` the working lines of the bill screen, kept to rebuild
 *   the bill; shop without upiId; invoiceId and invoiceNo once billed.
 */

/**
 * @typedef {BillTotals & {
 *   docType: 'challan', no: string, createdAt: number, day: string,
 *   status: 'open'|'billed'|'cancelled', mode: 'retail'|'wholesale', loc: string,
 *   customerId: string, customer: Party, inclusive: boolean, gstOn: boolean, interstate: boolean,
 *   lines: BillLine[], billLines: object[], by: Stamp|null, shop: ShopSnapshot,
 *   invoiceId?: string, invoiceNo?: string
 * }} Challan `challans`: delivery challan, id "dc<fy key>-<n, 6 digits>"; customerId required;
 *   shop with empty terms and thankYou.
 */

/**
 * @typedef {object} Payment `payments`: money received from a customer, id "pay" + uid
 * @property {string} customerId
 * @property {string} name customer name
 * @property {number} amount above 0
 * @property {'Cash'|'UPI'|'Card'|'Bank transfer'|'Cheque'} mode
 * @property {string} note
 * @property {number} createdAt
 * @property {string} day
 * @property {Stamp|null} by
 */

/**
 * @typedef {object} Customer `customers`, id "c" + uid
 * @property {string} name
 * @property {string} phone
 * @property {string} email
 * @property {'retail'|'wholesale'} type wholesale customers switch the bill to wholesale prices
 * @property {string} gstin upper case, 15 characters expected
 * @property {string} state decides CGST + SGST or IGST
 * @property {string} address
 * @property {string} city
 * @property {string} pincode 6 digits
 * @property {number|""} creditDays "" uses the shop default
 * @property {number|""} creditLimit "" = no limit
 * @property {boolean} noOffers leave out of offer messages
 * @property {number} balance counter: what the customer owes; negative = advance
 * @property {number} [balanceSince] when the balance last went from nothing owed to owing
 * @property {number} points counter: loyalty points
 * @property {Record<string, {r: number, t: number}>} [lastRates] per "<product id>|<factor>": last rate
 *   charged and when; at most 400 keys
 * @property {number} [lastReminder]
 * @property {number} [lastOffer]
 * @property {string} [from] "online" for customers made from an online order
 * @property {number} createdAt
 * @property {number} updatedAt
 */

/**
 * @typedef {object} Product `products`, id "p" + uid
 * @property {string} name
 * @property {string} sku item code
 * @property {string} barcode may hold any scanned code
 * @property {string[]} altCodes other barcodes of the same item
 * @property {string} category
 * @property {string} brand
 * @property {string} unit base unit: one of UNITS or a custom word
 * @property {number} retail price per base unit (incl. or excl. GST per the retail setting)
 * @property {number|""} wholesale "" = same as retail
 * @property {number|""} cost purchase cost per base unit excluding GST
 * @property {string} hsn HSN / SAC code
 * @property {number} gst GST rate, default 18
 * @property {boolean} trackStock false for services and items without stock
 * @property {number} stock counter: base units, all places together
 * @property {Record<string, number>} [stockAt] counters: stock per place name, only with two or more
 *   places; with them `stock` equals their sum; without the field all stock is at the first place
 * @property {number} minStock low-stock alert level
 * @property {boolean} active false hides the item from billing
 * @property {boolean} [noOnline] hide from the online order page
 * @property {{name: string, factor: number, barcode: string, retail: number, wholesale: number|""}|null} [alt]
 *   a bigger selling unit
 * @property {Array<{min: number, rate: number, mode: string}>} [slabs] quantity price slabs, at most 3
 * @property {{buy: number, free: number}|null} [scheme] buy-X-get-Y-free
 * @property {boolean} [trackBatch] keep batches and expiry dates
 * @property {string} [scaleCode] weighing-scale item code (PLU)
 * @property {number} createdAt
 * @property {number} updatedAt
 */

/**
 * @typedef {object} Batch `batches`, id "<product id>_<batch number>" (see batchId)
 * @property {string} pid
 * @property {string} name
 * @property {string} batch batch number as typed
 * @property {string} expiry month YYYY-MM
 * @property {number} qty counter: base units
 * @property {number} createdAt
 */

/**
 * @typedef {object} Adjustment `adjustments`: a stock count or correction, id "adj" + uid
 * @property {'count'|'adjust'} kind
 * @property {string} reason
 * @property {string} note
 * @property {number} createdAt
 * @property {string} day
 * @property {Array<{pid: string, name: string, unit: string, qty: number, before: number, after: number,
 *   loc?: string}>} lines qty is the change in base units; before and after the counted place's stock;
 *   loc only with several places
 * @property {string[]} pids
 * @property {Stamp|null} by
 */

/**
 * @typedef {object} Transfer `transfers`: stock moved between places, id "tr" + uid
 * @property {string} from
 * @property {string} to
 * @property {Array<{pid: string, name: string, qty: number, got?: number}>} lines got: received, after receiving
 * @property {number} createdAt
 * @property {string} day
 * @property {Stamp|null} by
 * @property {'sent'|'received'} [status] only when sent to another branch
 * @property {number} [receivedAt]
 * @property {Stamp|null} [receivedBy]
 */

/**
 * @typedef {object} PurchaseLine
 * @property {string} pid
 * @property {string} name
 * @property {string} unit
 * @property {number} factor
 * @property {number} qty
 * @property {number} cost per selling unit excluding GST
 * @property {number} gst
 * @property {number} taxable
 * @property {number} tax
 * @property {number} cgst
 * @property {number} sgst
 * @property {number} igst
 * @property {number} amount taxable + tax
 * @property {string} batch
 * @property {string} expiry
 */

/**
 * @typedef {object} Purchase `purchases`: a supplier bill received into stock, id "pur" + uid
 * @property {string} loc
 * @property {string} supplier name
 * @property {string} supplierId "" for a cash purchase
 * @property {string} supplierGstin
 * @property {string} billNo the supplier's bill number
 * @property {string} [poId] when it receives a purchase order
 * @property {string} [poNo]
 * @property {number} createdAt
 * @property {string} day
 * @property {PurchaseLine[]} lines
 * @property {number} taxable
 * @property {number} tax
 * @property {number} cgst
 * @property {number} sgst
 * @property {number} igst
 * @property {boolean} interstate
 * @property {number} total
 * @property {number} paid
 * @property {number} due added to the supplier's balance
 * @property {'Cash'|'UPI'|'Bank transfer'|'Cheque'|'Card'} payMode
 * @property {string[]} pids
 * @property {Stamp|null} by
 * @property {number[]} [retQty] per line, quantity sent back
 */

/**
 * @typedef {object} DebitNote `purchaseReturns`: goods sent back, id "dn<fy key>-<n, 6 digits>"
 * @property {'debit'} docType
 * @property {string} no
 * @property {number} createdAt
 * @property {string} day
 * @property {string} purchaseId
 * @property {string} purchaseBill supplier bill number
 * @property {string} supplierId
 * @property {string} supplier
 * @property {string} supplierGstin
 * @property {boolean} interstate
 * @property {Array<{pid: string, name: string, unit: string, factor: number, qty: number, rate: number,
 *   gst: number, hsn: string, taxable: number, tax: number, cgst: number, sgst: number, igst: number,
 *   total: number, batch: string}>} lines
 * @property {number} taxable
 * @property {number} tax
 * @property {number} cgst
 * @property {number} sgst
 * @property {number} igst
 * @property {number} total
 * @property {'Adjust'|'Cash'|'UPI'} refundKind
 * @property {string} reason
 * @property {Stamp|null} by
 */

/**
 * @typedef {object} Supplier `suppliers`, id "sup" + uid
 * @property {string} name
 * @property {string} phone
 * @property {string} gstin
 * @property {string} state
 * @property {string} address
 * @property {number} balance counter: what the shop owes; negative = advance
 * @property {number} createdAt
 * @property {number} updatedAt
 */

/**
 * @typedef {object} SupplierPayment `supplierPayments`, id "sp" + uid
 * @property {string} supplierId
 * @property {string} name
 * @property {number} amount
 * @property {'Cash'|'UPI'|'Bank transfer'|'Cheque'|'Card'} mode
 * @property {string} note
 * @property {number} createdAt
 * @property {string} day
 * @property {Stamp|null} by
 */

/**
 * @typedef {object} PurchaseOrder `pos`, id "po" + uid, printed number "PO-<n, 4 digits>"
 * @property {string} no
 * @property {string} supplierId
 * @property {string} supplier
 * @property {string} supplierPhone
 * @property {Array<{pid: string, name: string, unit: string, qty: number, cost: number, got: number}>} lines
 *   cost an estimated rate, got received so far
 * @property {number} total estimate: sum of qty × cost
 * @property {string} note up to 200 characters
 * @property {string} expected delivery date YYYY-MM-DD or ""
 * @property {'open'|'part'|'done'|'cancelled'} status
 * @property {number} createdAt
 * @property {string} day
 * @property {Stamp|null} by
 * @property {string} loc
 * @property {number} [sentAt]
 * @property {number} [cancelledAt]
 * @property {Array<{at: number, billNo: string}>} [receipts]
 * @property {number} [updatedAt]
 */

/**
 * @typedef {object} Expense `expenses`, id "ex" + uid
 * @property {string} category
 * @property {number} amount
 * @property {'Cash'|'UPI'|'Bank transfer'|'Card'} mode
 * @property {string} note
 * @property {number} createdAt
 * @property {string} day
 * @property {Stamp|null} by
 */

/**
 * @typedef {object} Closing `closings`: a day-end cash count, id = the day
 * @property {string} day
 * @property {number} opening
 * @property {number} cashIn
 * @property {number} cashOut
 * @property {number} expected
 * @property {number} counted
 * @property {number} diff counted − expected
 * @property {string} note
 * @property {number} sales the day's sales total
 * @property {Stamp|null} by
 * @property {number} closedAt
 * @property {number} createdAt start of the day
 */

/**
 * @typedef {object} Offer `offers`, id "of" + uid
 * @property {'category'|'brand'|'combo'|'coupon'} type
 * @property {string} name
 * @property {'both'|'retail'|'wholesale'} mode
 * @property {string} from YYYY-MM-DD or ""
 * @property {string} to YYYY-MM-DD or ""
 * @property {boolean} active
 * @property {number} used counter: coupon uses
 * @property {number} updatedAt
 * @property {string} [target] category or brand
 * @property {number} [pct] category, brand, coupon
 * @property {Array<{pid: string, qty: number}>} [items] combo
 * @property {number} [price] combo
 * @property {string} [code] coupon: upper case, no spaces
 * @property {number} [flat] coupon
 * @property {number} [minBill] coupon
 * @property {number} [maxOff] coupon
 * @property {number} [maxUses] coupon
 */

/**
 * @typedef {object} Alert `alerts`, id from alertId()
 * @property {number} at
 * @property {'cancel'|'discount'|'belowcost'|'stock'|'price'|'return'} type
 * @property {string} text
 * @property {string} ref a document number or ""
 * @property {Stamp|null} by
 * @property {boolean} seen
 */

/**
 * @typedef {object} User `users`, id "u" + uid; the PIN is never written here by the client
 * @property {string} name
 * @property {'owner'|'manager'|'cashier'|'salesman'} role
 * @property {number} commission percent 0-100, for salesmen
 * @property {boolean} active false = blocked
 * @property {number} createdAt
 */

/**
 * @typedef {object} Ledger `ledgers`: the shop's own account, id "l" + uid; a built-in ledger
 *   with an opening balance is stored under its key (cash, bank, …) with `system` true
 * @property {string} name
 * @property {string} group any group but debtors and creditors
 * @property {number} opening signed
 * @property {string} [note] account no., IFSC, notes
 * @property {boolean} [system] a built-in ledger
 * @property {number} [createdAt]
 * @property {number} updatedAt
 */

/**
 * @typedef {object} Voucher `vouchers`: a hand-made voucher, id "v" + uid
 * @property {'receipt'|'payment'|'contra'|'journal'} type
 * @property {string} no RV, PV, CV or JV + "/<fy label>/<n, 4 digits>" from counter "vch<type><fy key>"
 * @property {string} ref
 * @property {string} narr
 * @property {Array<{key: string, dr: number, cr: number, name: string}>} lines
 * @property {number} createdAt the chosen date at the current clock time
 * @property {string} day
 * @property {Stamp|null} by
 */

/**
 * @typedef {object} BankRec `bankrec`: a book entry ticked as cleared, id "br" + uid
 * @property {string} key bank ledger key
 * @property {string} vid book voucher id, e.g. "inv:<bill id>" or "v:<voucher id>"
 * @property {string} bankDate YYYY-MM-DD
 * @property {string} [stmt] statement line id when matched to one
 * @property {number} createdAt
 */

/**
 * @typedef {object} BankStatementLine `bankstmt`: an imported statement line, id "bs" + uid
 * @property {string} key bank ledger key
 * @property {string} date YYYY-MM-DD
 * @property {string} desc
 * @property {string} ref
 * @property {number} amt + deposit, − withdrawal
 * @property {number|""} bal running balance or ""
 * @property {string} vid "" until matched
 * @property {number} createdAt import time + position, so lines keep their order
 */

/**
 * @typedef {object} Counter `counters`, id = the counter key (see counterKey)
 * @property {number} n the last number given
 */

/**
 * @typedef {object} OnlineOrder `orders`: written by the server; the client reads these fields
 *   and patches invoiceId and invoiceNo when it bills the order
 * @property {string} status
 * @property {string} cloudId
 * @property {string} name
 * @property {string} phone
 * @property {string} address
 * @property {Array<{pid: string, name: string, qty: number, price: number}>} lines
 * @property {number} fee
 * @property {number} total
 * @property {string} pay
 * @property {string} how
 * @property {string} when
 * @property {boolean} paid
 * @property {boolean} paidClaim
 * @property {string} paidRef
 * @property {string} code
 * @property {number} createdAt
 * @property {string} [invoiceId]
 * @property {string} [invoiceNo]
 */

/**
 * @typedef {object} PayLink `paylinks`: written by the server
 * @property {string} customerId
 * @property {number} amount
 * @property {'created'|'partially_paid'|'paid'|'cancelled'|'expired'} status
 * @property {string} url
 * @property {number} createdAt
 * @property {number} [paidAt]
 */

/**
 * @typedef {object} AuditEntry `audit`: the activity log, read only
 * @property {number} at
 * @property {string} user
 * @property {string} op
 * @property {string} c collection
 * @property {string} ref
 * @property {Record<string, [unknown, unknown]>} [changes] field → [old, new]
 */

export {};
