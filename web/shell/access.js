// `can` for the logged-in user, and the refusal message.

import { roleCan, permLabel } from './perms.js';
import { S, role } from './state.js';
import { toast } from './ui.js';
import { featOn } from './features.js';

/** May the user at this page do this (the permission table)? */
export function can(perm) {
  return roleCan(role(), perm, S.settings);
}

/** True when allowed; otherwise shows "You don't have permission: <label>". */
export function need(perm) {
  if (can(perm)) return true;
  toast(`You don't have permission: ${permLabel(perm)}`, true);
  return false;
}

/** Whether a switchable feature is on for this shop. */
export function feat(key) {
  return featOn(S.settings, key);
}
