import { Input, Textarea } from '../ui/components/controls';
import { tr } from '../ui/i18n';

/** A pool's name and description fields, as the create and edit dialogs show them. */
export function PoolTextFields(props: {
  name: string;
  description: string;
  onName: (value: string) => void;
  onDescription: (value: string) => void;
  testIds: { name: string; description: string };
  /** shown between the two fields (the create form's name warning) */
  afterName?: React.ReactNode;
}) {
  return (
    <>
      <Input label={tr('name', 'Name')} variant="modal" value={props.name} maxLength={64} onChange={(e) => props.onName(e.target.value)} data-testid={props.testIds.name} />
      {props.afterName}
      <label className="flex flex-col gap-1 text-sm text-dim">
        {tr('description', 'Description')}
        <Textarea value={props.description} maxLength={500} onChange={(e) => props.onDescription(e.target.value)} data-testid={props.testIds.description} />
      </label>
    </>
  );
}
