// Types of the Exchange samples of the local service.

export type ExchangeOffer = Record<string, unknown> & { id: string; name: string; price: string; author: string };

export interface ExchangeEntry {
  /** The listing's entry. */
  item: ExchangeOffer;
  /** The detail answer: the entry and the fields only the detail carries. */
  detail: ExchangeOffer;
}

export const EXCHANGE_KINDS: string[];
export function exchangeSamples(): Record<string, ExchangeEntry[]>;
