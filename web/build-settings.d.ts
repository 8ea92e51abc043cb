// Settings fixed when the page is built (see vite.config.ts).
declare const __LYRVAN_BUILD__: {
  serviceDomain: string;
  webAppHost: string;
  apiBase: string;
  loopback: boolean;
};
