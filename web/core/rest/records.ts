// Schema-driven record readers: a reader copies exactly the fields of its schema, in schema order,
// under the wire names, without converting values.

/** A nested record: the name of a schema in the table, or fields given in place. */
export type SchemaRef = string | readonly FieldSchema[];

export interface FieldSchema {
  /** wire name */
  readonly n: string;
  /** optional: absent from the record when the wire value is null or missing */
  readonly o?: 1;
  /** one nested record */
  readonly r?: SchemaRef;
  /** array of records */
  readonly a?: SchemaRef;
  /** object map whose values are records */
  readonly m?: SchemaRef;
}

export type SchemaTable = Readonly<Record<string, readonly FieldSchema[]>>;

export function readWithSchema(table: SchemaTable, ref: SchemaRef, json: unknown): unknown {
  if (json === null || json === undefined) return json;
  const fields = typeof ref === 'string' ? table[ref] : ref;
  if (!fields) throw new Error(`No record schema named ${String(ref)}`);
  const source = json as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const field of fields) {
    const value = source[field.n];
    if (field.o && (value === null || value === undefined)) continue;
    if (field.a) {
      const element = field.a;
      // A missing array of records is an error of the reader (the platform's TypeError).
      out[field.n] = (value as unknown[]).map((item) => readWithSchema(table, element, item));
    } else if (field.r) {
      out[field.n] = readWithSchema(table, field.r, value);
    } else if (field.m) {
      out[field.n] = readMap(table, field.m, value);
    } else {
      out[field.n] = value;
    }
  }
  return out;
}

function readMap(table: SchemaTable, ref: SchemaRef, value: unknown): unknown {
  if (value === null || value === undefined) return value;
  const out: Record<string, unknown> = {};
  for (const [key, item] of Object.entries(value as Record<string, unknown>)) {
    out[key] = readWithSchema(table, ref, item);
  }
  return out;
}

/** Reader of a list answer: every element read with `reader` (null and undefined come back as is). */
export function readList<T>(reader: (json: unknown) => T): (json: unknown) => T[] {
  return (json) => (json === null || json === undefined ? (json as unknown as T[]) : (json as unknown[]).map(reader));
}
