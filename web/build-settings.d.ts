// Settings fixed when the page is built (see vite.config.ts).
declare const __LYRVAN_BUILD__: {
  serviceDomain: string;
  webAppHost: string;
  /** The marketplace's host name, as the document wizard names it. */
  exchangeHost?: string;
  apiBase: string;
  loopback: boolean;
};
