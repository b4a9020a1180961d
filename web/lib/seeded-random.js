// A small seeded random generator (mulberry32) for generated test cases:
// the same seed gives the same cases, so a failure can be replayed.

/** @returns {() => number} numbers in [0, 1) */
export function seededRandom(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
