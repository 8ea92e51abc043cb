// The marketplace of display-surface apps in the local service: its listings
// (free and paid, categories written with "-" and "_", versions, highlights,
// banners and logos) and the installations of each organisation. The sample
// organisation has the Weather Board installed; its bundle is the test app
// (extension-app.mjs), whose origin the caller passes in.
//
//   svc.data.extensions = extensionSamples(app.url)

/** Where the test app listens when nobody says (`make run` starts it there). */
export const DEFAULT_APP_ORIGIN = 'http://127.0.0.1:8788';

export function extensionSamples(appOrigin = DEFAULT_APP_ORIGIN) {
  const app = appOrigin.replace(/\/+$/, '');
  const listings = [
    {
      id: 'lst_weather', slug: 'weather-board', name: 'Weather Board', vendor_slug: 'northwind-labs', category_slug: 'data-viz',
      cert_status: 'verified', description: 'Forecasts and rain radar for every office, on one board.',
      banner_url: `${app}/banner.svg`, logo_url: `${app}/logo.svg`,
      highlights: ['Hourly forecast', 'Rain radar', 'Office map', 'Severe weather alerts'],
      pricing: { model: 'free' }, versions: [{ version: '1.4.0' }, { version: '1.0.0' }],
    },
    {
      id: 'lst_pipeline', slug: 'pipeline-pulse', name: 'Pipeline Pulse', vendor_slug: 'deal_desk', category_slug: 'sales_ops',
      cert_status: 'in_review', description: 'Deal stages and weekly movement of the sales pipeline.',
      highlights: ['Stage funnel'], pricing: { model: 'subscription', amount_cents: 1999, period: 'month' }, versions: [{ version: '2.1.0' }],
    },
    {
      id: 'lst_standup', slug: 'standup-bot', name: 'Standup Bot', vendor_slug: 'team-rituals', category_slug: 'team-rituals',
      description: 'Collects the daily standup and posts a digest.',
      pricing: { model: 'one_time', amount_cents: 2000 }, versions: [{ version: '0.9.2' }],
    },
    {
      id: 'lst_okr', slug: 'okr-lens', name: 'OKR Lens', vendor_slug: 'goalpost', category_slug: 'data-viz',
      description: 'Objectives and key results with their progress.',
      pricing: { model: 'subscription', amount_cents: 1950, period: 'year' }, versions: [{ version: '3.0.0' }],
    },
    // No slug: the id stands for it. No versions, no pricing.
    { id: 'focus-timer', name: 'Focus Timer', vendor_slug: 'quiet_hours', category_slug: 'team-rituals', description: 'Shared focus blocks.' },
  ];
  return {
    listings,
    /** Listing slug -> the bundle address an install gets. */
    bundles: {
      'weather-board': `${app}/app/`,
      'pipeline-pulse': `${app}/app/`,
      'standup-bot': `${app}/stall`,
      'okr-lens': `${app}/app/`,
      'focus-timer': `${app}/app/`,
    },
    installations: {
      org_northwind: [installationOf('weather-board', 'Weather Board', `${app}/app/`, '1.4.0', 1)],
      org_fernhill: [],
    },
  };
}

export function installationOf(slug, name, url, version, n) {
  return {
    installation: { id: `inst_${n}`, status: 'enabled', version },
    manifest: { id: `ext_${slug}`, slug, name, bundle: { url } },
  };
}
