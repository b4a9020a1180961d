// Roles, the permission table and `can`, and the rule that decides which
// screens a user is offered.

export const ROLES = Object.freeze(['owner', 'manager', 'cashier', 'salesman']);

export const ROLE_LABELS = Object.freeze({ owner: 'Owner', manager: 'Manager', cashier: 'Cashier', salesman: 'Salesman' });

/** Permission key, label, and the default for manager, cashier and salesman. The owner may do everything. */
export const PERMISSIONS = Object.freeze([
  ['bill', 'Make bills', true, true, false],
  ['bill.rate', 'Change rate or give discount on bills', true, false, false],
  ['bill.backdate', 'Change bill date', true, false, false],
  ['bill.cancel', 'Cancel bills', true, false, false],
  ['credit.give', 'Give credit (udhaar)', true, true, false],
  ['returns', 'Take back goods (returns)', true, false, false],
  ['payments', 'Receive customer payments', true, true, false],
  ['customers.edit', 'Add / edit customers', true, true, true],
  ['products.edit', 'Add / edit products & prices', true, false, false],
  ['stock', 'Stock in, count & adjust', true, false, false],
  ['purchases', 'Suppliers & purchases', true, false, false],
  ['quotes', 'Quotations & orders', true, true, true],
  ['labels', 'Print labels & QR codes', true, true, false],
  ['expenses', 'Add expenses', true, true, false],
  ['cash.close', 'Day-end cash closing', true, true, false],
  ['reports', 'See reports & sales totals', true, false, false],
  ['reports.profit', 'See profit & purchase costs', true, false, false],
  ['accounts', 'Accounts: books, vouchers & bank', true, false, false],
  ['settings', 'Change settings', true, false, false],
].map(([key, label, manager, cashier, salesman]) => Object.freeze({ key, label, manager, cashier, salesman })));

const BY_KEY = new Map(PERMISSIONS.map((p) => [p.key, p]));

/** The label of a permission, for "You don't have permission: <label>". */
export function permLabel(perm) {
  return BY_KEY.get(perm)?.label ?? perm;
}

/**
 * May this role do this? The owner may do everything; other roles take the
 * shop's choice `perms[role][perm]` when it is a true/false value, else the
 * default of the table. Unknown roles and permissions may not.
 * @param {string} role
 * @param {string} perm
 * @param {{perms?: Record<string, Record<string, boolean>>}} [settings]
 */
export function roleCan(role, perm, settings) {
  if (role === 'owner') return true;
  const p = BY_KEY.get(perm);
  if (!p || !['manager', 'cashier', 'salesman'].includes(role)) return false;
  const chosen = settings?.perms?.[role]?.[perm];
  return typeof chosen === 'boolean' ? chosen : p[role];
}

/** Every screen of the client, in navigation order. */
export const SCREENS = Object.freeze([
  'home', 'bill', 'invoices', 'online', 'quotes', 'products', 'offers', 'inventory', 'customers',
  'suppliers', 'cash', 'reports', 'accounts', 'settings', 'help',
]);

/**
 * When a screen is offered (the navigation table).
 * `ctx.can(perm)`, `ctx.mode`, `ctx.role`. Screens not in the table: always.
 */
export const SCREEN_RULES = Object.freeze({
  bill: (x) => x.can('bill') || x.can('quotes'),
  invoices: (x) => x.can('bill'),
  cash: (x) => x.can('expenses') || x.can('cash.close'),
  offers: (x) => x.can('products.edit'),
  inventory: (x) => x.can('stock') || x.can('labels'),
  suppliers: (x) => x.can('purchases'),
  quotes: (x) => x.can('quotes'),
  online: (x) => x.mode === 'server' && x.can('bill'),
  reports: (x) => x.can('reports'),
  accounts: (x) => x.can('accounts') && x.role !== 'cashier' && x.role !== 'salesman',
});

/**
 * @param {string} screen
 * @param {{can: (perm: string) => boolean, mode: string, role: string}} ctx
 * @param {(ctx: object) => boolean} [extraRule] a screen's own further rule
 */
export function screenAllowed(screen, ctx, extraRule) {
  const rule = SCREEN_RULES[screen];
  if (rule && !rule(ctx)) return false;
  return extraRule ? !!extraRule(ctx) : true;
}
