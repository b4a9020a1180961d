// Keyboard shortcuts of the whole page: F1 new bill, F2 bill search, F9
// save the bill, F10 reprint the last bill, Ctrl+K / Cmd+K quick jump,
// Escape closes the top dialog.

import { S } from './state.js';
import { allowed, go, screenDef } from './nav.js';
import { dialogOpen, closeTopDialog } from './ui.js';
import { quickJump } from './quickjump.js';

/** Functions that screens built later plug in: `reprintLast` (the bill screen). */
export const keyHooks = { reprintLast: /** @type {null | (() => void)} */ (null) };

/** @param {{gateOpen: () => boolean}} o */
export function installKeys({ gateOpen }) {
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      if (closeTopDialog()) e.preventDefault();
      return;
    }
    if (gateOpen()) return;
    if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'k') {
      e.preventDefault();
      if (!dialogOpen()) quickJump();
      return;
    }
    const bill = screenDef('bill');
    switch (e.key) {
      case 'F1':
        e.preventDefault();
        if (allowed('bill') && !dialogOpen()) {
          go('bill');
          bill?.hooks?.newBill?.();
        }
        break;
      case 'F2':
        e.preventDefault();
        if (allowed('bill') && !dialogOpen()) {
          if (S.view !== 'bill') go('bill');
          bill?.hooks?.focusSearch?.();
        }
        break;
      case 'F9':
        if (S.view === 'bill' && !dialogOpen() && bill?.hooks?.save) {
          e.preventDefault();
          bill.hooks.save();
        }
        break;
      case 'F10':
        if (!dialogOpen() && keyHooks.reprintLast) {
          e.preventDefault();
          keyHooks.reprintLast();
        }
        break;
      default:
    }
  });
}
