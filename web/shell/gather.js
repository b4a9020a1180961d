// Gathering of change bursts: names added within `delay` ms of the first
// one are handed over together, once.

/**
 * @param {(names: Set<string>) => void} onFlush
 * @param {{delay?: number, setTimeout?: typeof setTimeout, clearTimeout?: typeof clearTimeout}} [opts]
 */
export function makeGatherer(onFlush, opts = {}) {
  const delay = opts.delay ?? 120;
  const later = opts.setTimeout ?? globalThis.setTimeout;
  const cancel = opts.clearTimeout ?? globalThis.clearTimeout;
  let pending = new Set();
  let timer = null;
  return {
    /** @param {string} name */
    add(name) {
      pending.add(name);
      if (timer === null) {
        timer = later(() => {
          timer = null;
          const names = pending;
          pending = new Set();
          onFlush(names);
        }, delay);
      }
    },
    stop() {
      if (timer !== null) cancel(timer);
      timer = null;
      pending = new Set();
    },
  };
}

/**
 * Several calls within `delay` ms make one call of `fn` (the redraw after
 * data changes, 30 ms).
 * @param {() => void} fn
 * @param {number} delay
 * @param {{setTimeout?: typeof setTimeout}} [opts]
 */
export function debounce(fn, delay, opts = {}) {
  const later = opts.setTimeout ?? globalThis.setTimeout;
  let timer = null;
  return () => {
    if (timer !== null) return;
    timer = later(() => {
      timer = null;
      fn();
    }, delay);
  };
}
