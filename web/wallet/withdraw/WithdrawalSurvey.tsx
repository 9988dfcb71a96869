// Asked after a large withdrawal: why the money leaves and whether it comes back. Closing or sending
// it turns the survey off for good.
import { useState } from 'react';
import { Analytics, Events } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { Button } from '../../ui/components/Button';
import { Textarea } from '../../ui/components/controls';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { useWithdrawDialog } from './withdraw_store';

const REASONS = [
  ['reached_my_profit_goal', 'I reached my profit goal'],
  ['need_the_capital_elsewhere', 'I need the capital elsewhere'],
  ['had_a_bad_experience', 'I had a bad experience'],
  ['have_a_higher_return_elsewhere', 'I have a higher return elsewhere'],
  ['other', 'Other'],
] as const;
const RETURNS = [
  ['yes', 'Yes'],
  ['maybe', 'Maybe'],
  ['no', 'No'],
] as const;

function finish(): void {
  useWithdrawDialog.setState({ surveyModal: { open: false, amount: 0 } });
  useAppState.getState().setPreference('showWithdrawalSurvey', false);
}

export function WithdrawalSurvey() {
  const survey = useWithdrawDialog((s) => s.surveyModal);
  const [reasons, setReasons] = useState<string[]>([]);
  const [text, setText] = useState('');
  const [comeBack, setComeBack] = useState<string | null>(null);
  const filled = reasons.length > 0 || text.trim() !== '' || comeBack !== null;
  const submit = () => {
    Analytics.track(Events.WITHDRAWAL_SURVEY_SUBMITTED, { amount: survey.amount, reasons, text: text.trim(), comeBack });
    finish();
  };
  return (
    <Modal
      open={survey.open}
      onOpenChange={(open) => !open && finish()}
      title={tr('withdrawal_survey_title', 'Why are you withdrawing?')}
      dataTestId="withdrawal-survey"
      buttons={[<Button key="send" dataTestId="withdrawal-survey-submit" text={tr('submit', 'Submit')} disabled={!filled} onClick={submit} />]}
    >
      <div className="flex flex-col gap-2">
        {REASONS.map(([key, english]) => (
          <label key={key} className="flex items-center gap-2 text-sm">
            <input
              type="checkbox"
              checked={reasons.includes(key)}
              onChange={(e) => setReasons((r) => (e.target.checked ? [...r, key] : r.filter((x) => x !== key)))}
              data-testid={`withdrawal-survey-${key}`}
            />
            {tr(key, english)}
          </label>
        ))}
        <Textarea value={text} onChange={(e) => setText(e.target.value)} placeholder={tr('tell_us_more', 'Tell us more')} />
        <div className="text-sm text-dim">{tr('will_you_come_back', 'Will you come back?')}</div>
        <div className="flex gap-2">
          {RETURNS.map(([key, english]) => (
            <Button key={key} size="sm" variant={comeBack === key ? 'primary' : 'neutral'} text={tr(key, english)} onClick={() => setComeBack(key)} />
          ))}
        </div>
      </div>
    </Modal>
  );
}
WithdrawalSurvey.displayName = 'WithdrawalSurvey';
