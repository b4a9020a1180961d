// The sample shop chosen at first setup.

/**
 * The sample shop's owner PIN. A built-in credential on a server the whole
 * shop network can reach: it lives here only, the setup button shows it,
 * and while the owner still logs in with it home says so and offers to
 * change it.
 */
export const SAMPLE_OWNER_PIN = '1234';
export const SAMPLE_OWNER_NAME = 'Owner';
export const SAMPLE_SHOP_NAME = 'Demo Kirana Store';

/**
 * Loads the sample data (products, customers, …). The Settings
 * screen sets it; until then the `xj.demo` flag waits for it.
 * @type {{load: null | (() => Promise<void>)}}
 */
export const sampleShop = { load: null };
