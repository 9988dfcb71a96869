// The time zone handed to the advanced chart: the browser's zone when the widget knows it, else a
// custom zone aliased to the matching fixed offset.

/** Zones the advanced widget knows by name. */
export const WIDGET_TIME_ZONES: ReadonlySet<string> = new Set([
  'Etc/UTC', 'Africa/Cairo', 'Africa/Casablanca', 'Africa/Johannesburg', 'Africa/Lagos', 'Africa/Nairobi', 'Africa/Tunis',
  'America/Anchorage', 'America/Argentina/Buenos_Aires', 'America/Bogota', 'America/Caracas', 'America/Chicago', 'America/El_Salvador',
  'America/Halifax', 'America/Juneau', 'America/Lima', 'America/Los_Angeles', 'America/Mexico_City', 'America/New_York',
  'America/Phoenix', 'America/Santiago', 'America/Sao_Paulo', 'America/Toronto', 'America/Vancouver', 'Asia/Almaty',
  'Asia/Ashkhabad', 'Asia/Bahrain', 'Asia/Bangkok', 'Asia/Chongqing', 'Asia/Colombo', 'Asia/Dhaka', 'Asia/Dubai',
  'Asia/Ho_Chi_Minh', 'Asia/Hong_Kong', 'Asia/Jakarta', 'Asia/Jerusalem', 'Asia/Karachi', 'Asia/Kathmandu', 'Asia/Kolkata',
  'Asia/Kuwait', 'Asia/Manila', 'Asia/Muscat', 'Asia/Nicosia', 'Asia/Qatar', 'Asia/Riyadh', 'Asia/Seoul', 'Asia/Shanghai',
  'Asia/Singapore', 'Asia/Taipei', 'Asia/Tehran', 'Asia/Tokyo', 'Asia/Yangon', 'Atlantic/Azores', 'Atlantic/Reykjavik',
  'Australia/Adelaide', 'Australia/Brisbane', 'Australia/Perth', 'Australia/Sydney', 'Europe/Amsterdam', 'Europe/Athens',
  'Europe/Belgrade', 'Europe/Berlin', 'Europe/Bratislava', 'Europe/Brussels', 'Europe/Bucharest', 'Europe/Budapest',
  'Europe/Copenhagen', 'Europe/Dublin', 'Europe/Helsinki', 'Europe/Istanbul', 'Europe/Lisbon', 'Europe/London',
  'Europe/Luxembourg', 'Europe/Madrid', 'Europe/Malta', 'Europe/Moscow', 'Europe/Oslo', 'Europe/Paris', 'Europe/Prague',
  'Europe/Riga', 'Europe/Rome', 'Europe/Stockholm', 'Europe/Tallinn', 'Europe/Vienna', 'Europe/Vilnius', 'Europe/Warsaw',
  'Europe/Zurich', 'Pacific/Auckland', 'Pacific/Chatham', 'Pacific/Fakaofo', 'Pacific/Honolulu', 'Pacific/Norfolk',
  'US/Mountain',
]);

export interface CustomTimeZone {
  id: string;
  title: string;
  alias: string;
}

export interface WidgetTimeZone {
  timezone: string;
  custom_timezones?: CustomTimeZone[];
}

/** The alias of a browser offset (getTimezoneOffset minutes): "Etc/GMT" + sign + h + ":" + mm. */
export function offsetAlias(offsetMinutes: number): string {
  const sign = offsetMinutes >= 0 ? '+' : '';
  const h = Math.trunc(offsetMinutes / 60);
  const mm = String(Math.abs(offsetMinutes) % 60).padStart(2, '0');
  return `Etc/GMT${sign}${h}:${mm}`;
}

export function widgetTimeZone(zone: string | undefined, offsetMinutes: number): WidgetTimeZone {
  const name = zone && zone.trim() !== '' ? zone : 'Etc/UTC';
  if (WIDGET_TIME_ZONES.has(name)) return { timezone: name };
  return { timezone: name, custom_timezones: [{ id: name, title: name, alias: offsetAlias(offsetMinutes) }] };
}

/** The browser's zone and offset now. */
export function browserTimeZone(): WidgetTimeZone {
  let zone: string | undefined;
  try {
    zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
  } catch {
    zone = undefined;
  }
  return widgetTimeZone(zone, new Date().getTimezoneOffset());
}
